#include "lib_comm/connerror.h"

#include "lib_base/appseam.h"
#include "lib_base/buildvariant.h"
#include "lib_base/localefunc.h"
#include "lib_base/logging.h"
#include "lib_base/stringz.h"
#include "platform/locale.h"
#include "platform/thread.h"

#include <cstring>

namespace {

struct ErrorTexts {
    int code;
    const char* english;
    const char* portuguese;
    const char* spanish;
};

// UTF-8; converted to the thread's code page when thrown.
constexpr ErrorTexts Texts[] = {
    {2, "Communication error: Server disabled", "Erro de comunicacao: Servidor desabilitado",
     "Error de comunicacion: Servidor desactivado"},
    {3, "Communication error: Incompatible versions", "Erro de comunicacao: Incompatibilidade de versao",
     "Error de comunicacion: Vesion incompatible"},
    {4, "Communication error: No answer from client", "Erro de comunicacao: Sem resposta do client",
     "Error de comunicacion: No hay respuesta del client"},
    {5, "Communication error: Windows 95/98 does not support PIPE on server",
     "Erro de comunicacao: Windows 95/98 nao suporta PIPE no servidor",
     "Error de comunicacion: Windows 95/98 no admite PIPE en el servidor"},
    {6, "Communication error: Invalid protocol", "Erro de comunicacao: Protocolo invalido",
     "Error de comunicacion: Protocolo invalido"},
    {7, "Communication error: Unsupported operating system", "Erro de comunicacao: Sistema operacional nao suportado",
     "Error de comunicacion: El sistema operativo no está soportado"},
    {8, "Communication error: Sync error", "Erro de comunicacao: Erro de sincronismo",
     "Error de comunicacion: Error de sincronizacion"},
    {9, "Communication error: Memory protocol not supported anymore",
     "Erro de comunicacao: Protocolo de memória não mais suportado",
     "Error de comunicacion: Protocolo de memoria ya no es compatible"},
    {10, "Communication error: Error connecting", "Erro de comunicacao: Erro ao se conectar",
     "Error de comunicacion: Error al conectar"},
    {11, "Communication error: Attempt to communicate in a program running as job.",
     "Erro de comunicacao: Tentativa de comunicacao em programa rodando como job.",
     "Error de comunicacion: Intento de ejecutar el programa de comunicación como un job."},
    {12, "Communication error: Connection lost or disabled by the Administrator.",
     "Erro de comunicacao: Perda da conexao ou desabilitada pelo Administrador.",
     "Error de comunicacion: Pérdida de la conexión o desactivada por el administrador."},
    {15, "Communication error: Derazu File System doesn't support compilation/debug.",
     "Erro de comunicacao: Derazu File System nao suporta compilacao / depuracao.",
     "Error de comunicacion: Derazu File System no soporta compilacion / depuracion."},
    {16, "Disconnection by inactivity", "Desconexao por inatividade", "Desconexión por inactividad"},
    {17, "Communication error: Velmoran Server didn't return valid data within the minimum wait time (TIMEOUT).",
     "Erro de comunicacao: Velmoran Server não retornou dados válidos no tempo minimo de espera (TIMEOUT).",
     "Error de comunicacion: Velmoran Server no devolvio datos válidos en el retardo mínimo (TIMEOUT)."},
    {18, "Interrupted by the administrator", "Interrompida pelo administrador", "Interrumpido por admin"},
};

constexpr ErrorTexts Undefined = {0, "Communication error: Undefined", "Erro de comunicacao: Indefinido",
                                  "Error de comunicacion: Indefinido"};

} // namespace

const char* tConnnErrorException::TextFor(int code, Language language) {
    const ErrorTexts* entry = &Undefined;
    for (const ErrorTexts& t : Texts)
        if (t.code == code) entry = &t;
    switch (language) {
    case Portuguese: return entry->portuguese;
    case Spanish: return entry->spanish;
    default: return entry->english;
    }
}

tConnnErrorException::tConnnErrorException(int8_t code, const char* file, int line)
    : m_code(code), m_file(file ? file : ""), m_line(line) {
    Language language = English;
    switch (platform::uiLanguage()) {
    case platform::UiLanguage::Portuguese: language = Portuguese; break;
    case platform::UiLanguage::Spanish: language = Spanish; break;
    default: break;   // English; the Cyrillic translation has no texts of its own for these
    }
    const char* utf8 = TextFor(code, language);
    m_utf8Text = utf8;
    m_text = utf8;
    if (threadCodePage() != CodePageUtf8) {
        tString converted;
        if (convertCodePage(CodePageUtf8, threadCodePage(), utf8, static_cast<int>(std::strlen(utf8)), converted))
            m_text = converted.c_str();
    }
    // The earlier build writes no line for it. The log is UTF-8 whatever the session's code page.
    if (!isEarlierBuild())
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SERVER] [THROW][Thread %ld] tConnnErrorException (%i:%s) on %s:%i\n",
                  static_cast<long>(platform::currentThreadId()), static_cast<int>(m_code), utf8,
                  m_file.empty() ? "NULL" : m_file.c_str(), m_line);
}
