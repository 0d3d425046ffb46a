# Shared by run-client.sh and run-tests.sh: the source folder and the ccache settings that let a
# fresh clone in another folder hit the cache.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
JOBS=${LF_JOBS:-$(nproc)}
