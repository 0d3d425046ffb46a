#include "remote/app/commandline.h"

#include "remote/app/tapplication.h"

#include "lib_base/buildvariant.h"

#include <strings.h>

TCommandArgument splitCommandArgument(const QString& argument) {
    TCommandArgument out;
    const int eq = argument.indexOf(QLatin1Char('='));
    const QString keyPart = eq < 0 ? argument : argument.left(eq);
    QString key;
    for (QChar c : keyPart) {
        if (c == QLatin1Char('-') || c == QLatin1Char('/') || c.unicode() == 0 || c.unicode() > 0xFF) continue;
        key += c;
    }
    out.key = key.toUpper().trimmed();
    if (eq >= 0) out.rawValue = argument.mid(eq + 1);
    out.value = out.rawValue.toUpper();
    return out;
}

QString commandKeyAlias(const QString& key) {
    // The earlier build knows no option numbers.
    if (isEarlierBuild()) return key;
    static const char* const aliases[] = {"P", "E", "C", "V", "D", "A", "Q", "W", "Z", "Y", "L", "T", "?"};
    bool ok = false;
    const int n = key.toInt(&ok);
    if (ok && n >= 1 && n <= 13 && key == QString::number(n)) return QLatin1String(aliases[n - 1]);
    return key;
}

bool multipleInstancesAllowed(const std::vector<std::string>& arguments) {
    for (size_t i = 1; i < arguments.size(); ++i)
        if (strcasecmp(arguments[i].c_str(), "-m") == 0 || (arguments[i] == "-14" && !isEarlierBuild())) return true;
    return false;
}

QString commandLineHelpText() {
    return trText("Opções: \n"
                  "-A  = Passagem de parâmetro para o programa \n"
                  "-C  = Conexão \n"
                  "-E  = Ambiente no Servidor \n"
                  "-L  = Idioma (2 espanhol, 3 inglês, 4 ou r cirílico; outra letra: o idioma do sistema) \n"
                  "-M  = Permite multiplas instâncias \n"
                  "-P  = Programa inicial \n"
                  "-Q  = Não mostra a tela de Splash \n"
                  "-W  = Configuração 2 tier \n"
                  "-Y  = Porta do Servidor \n"
                  "-Z  = Endereço do Servidor \n"
                  "-T  = Versão de build do Lumenfront \n"
                  "-AC  = Módulo de acessibilidade ativo \n"
                  "-?  = Help");
}

bool isDebugKey(const QString& key, const QString& alias) {
    if (isEarlierBuild()) return key.startsWith(QLatin1Char('D'));
    return alias == QLatin1String("D") || key == QLatin1String("DEBUG");
}

std::string maskedCommandLine(const std::vector<std::string>& arguments) {
    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        out += ' ';
        const size_t eq = arg.find('=');
        if (i > 0 && eq != std::string::npos &&
            splitCommandArgument(QString::fromLocal8Bit(arg.c_str())).key == QLatin1String("SAMLID")) {
            out += arg.substr(0, eq + 1) + "***";
        } else {
            out += arg;
        }
    }
    return out;
}
