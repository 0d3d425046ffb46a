<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pt_BR">
<context>
    <name>QObject</name>
    <message>
        <source>Sim</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Não</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Problema:</source>
        <translation>Problem:</translation>
    </message>
    <message>
        <source>Solução:</source>
        <translation>Solution:</translation>
    </message>
    <message>
        <source>Aguarde...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Atenção</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Parâmetros Iniciais</source>
        <translation>Initial Parameters</translation>
    </message>
    <message>
        <source>O arquivo de configuração do Velmoran Derazu não foi
encontrado.
Preencha os campos abaixo para que as configurações 
iniciais sejam armazenadas.</source>
        <translation>The configuration file of Velmoran Derazu was not
found.
Fill in the fields below so that the initial 
settings are stored.</translation>
    </message>
    <message>
        <source>Nome ou endereço TCP/IP do servidor Velmoran</source>
        <translation>Name or TCP/IP address of the Velmoran server</translation>
    </message>
    <message>
        <source>Porta TCP/IP de conexão do servidor Velmoran</source>
        <translation>TCP/IP connection port of the Velmoran server</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;Tentar novamente</source>
        <translation>&amp;Retry</translation>
    </message>
    <message>
        <source>Informe corretamente o nome ou endereço TCP/IP do servidor Velmoran!</source>
        <translation>Enter the name or TCP/IP address of the Velmoran server correctly!</translation>
    </message>
    <message>
        <source>Não foi possível gravar configurações no arquivo %1. Contacte o administrador do sistema.</source>
        <translation>The settings could not be written to the file %1. Contact the system administrator.</translation>
    </message>
    <message>
        <source>Programa inicial</source>
        <translation>Initial program</translation>
    </message>
    <message>
        <source>Comunicação no cliente</source>
        <translation>Client connection</translation>
    </message>
    <message>
        <source>Ambiente no servidor</source>
        <translation>Server environment</translation>
    </message>
    <message>
        <source>*Uso com Metaframes, acesse a documentação do Lumenfront</source>
        <translation>*For use with Metaframes, see the Lumenfront documentation</translation>
    </message>
    <message>
        <source>ERR0002: Não foi possível estabelecer conexão com Velmoran Server. Verifique suas configurações (rede ou Velmoran Derazu) ou contate o administrador do sistema.
</source>
        <translation>ERR0002: Could not connect to Velmoran Server. Check your settings (network or Velmoran Derazu) or contact the system administrator.
</translation>
    </message>
    <message>
        <source>ERR0030: Erro interno no Velmoran Derazu. Contate o administrador do sistema.
 %1 Linha %2 Arquivo %3</source>
        <translation>ERR0030: Internal error in Velmoran Derazu. Contact the system administrator.
 %1 Line %2 File %3</translation>
    </message>
    <message>
        <source>ERR0000: Falha indeterminada na execução do Velmoran Derazu.
Comunique os passos para reprodução do erro para o administrador do sistema.</source>
        <translation>ERR0000: Undetermined failure while running Velmoran Derazu.
Report the steps that reproduce the error to the system administrator.</translation>
    </message>
    <message>
        <source>Opções: 
-A  = Passagem de parâmetro para o programa 
-C  = Conexão 
-E  = Ambiente no Servidor 
-L  = Idioma (2 espanhol, 3 inglês, 4 ou r cirílico; outra letra: o idioma do sistema) 
-M  = Permite multiplas instâncias 
-P  = Programa inicial 
-Q  = Não mostra a tela de Splash 
-W  = Configuração 2 tier 
-Y  = Porta do Servidor 
-Z  = Endereço do Servidor 
-T  = Versão de build do Lumenfront 
-AC  = Módulo de acessibilidade ativo 
-?  = Help</source>
        <translation>Options: 
-A  = Parameter passed to the program 
-C  = Connection 
-E  = Server environment 
-L  = Language (2 Spanish, 3 English, 4 or r Cyrillic; any other letter: the system's language) 
-M  = Allows several instances 
-P  = Initial program 
-Q  = Does not show the splash screen 
-W  = 2-tier configuration 
-Y  = Server port 
-Z  = Server address 
-T  = Lumenfront build version 
-AC  = Accessibility module active 
-?  = Help</translation>
    </message>
    <message>
        <source>Parâmetros</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>ERR0010: Número máximo de sessões foi atingido. Máximo = %1</source>
        <translation>ERR0010: The maximum number of sessions has been reached. Maximum = %1</translation>
    </message>
    <message>
        <source>ERR0012: Parâmetro de execução %1 inválido. Verifique parametrização do Velmoran Derazu.</source>
        <translation>ERR0012: Invalid start parameter %1. Check the parameters of Velmoran Derazu.</translation>
    </message>
    <message>
        <source>ERR0029: Memória insuficiente para continuar execução do Velmoran Derazu.
Feche alguns aplicativos e execute o Velmoran Derazu novamente.</source>
        <translation>ERR0029: Not enough memory to go on running Velmoran Derazu.
Close some applications and run Velmoran Derazu again.</translation>
    </message>
    <message>
        <source>ERR0011: Erro executando Velmoran Server Local (2 Tier).
Verifique os parâmetros TWOTIER e SERVERDIR no arquivo de configuração do Velmoran Derazu.
</source>
        <translation>ERR0011: Error running the local Velmoran Server (2 Tier).
Check the parameters TWOTIER and SERVERDIR in the configuration file of Velmoran Derazu.
</translation>
    </message>
    <message>
        <source>ERR0005: Conexão entre Velmoran Derazu e Velmoran Server encerrada pelo Velmoran Server (Interrompida pelo administrador).</source>
        <translation>ERR0005: Connection between Velmoran Derazu and Velmoran Server ended by Velmoran Server (Interrupted by the administrator).</translation>
    </message>
    <message>
        <source>ERR0003: Incompatibilidade de versão entre Velmoran Derazu e Velmoran Server. Contate o administrador do sistema.</source>
        <translation>ERR0003: Version mismatch between Velmoran Derazu and Velmoran Server. Contact the system administrator.</translation>
    </message>
    <message>
        <source>ERR0032: Conexão entre Velmoran Derazu e Velmoran Server interrompida. Contate o administrador do sistema.</source>
        <translation>ERR0032: Connection between Velmoran Derazu and Velmoran Server interrupted. Contact the system administrator.</translation>
    </message>
    <message>
        <source>ERR0027: Velmoran Derazu conectou com Velmoran Server mas houve erro no início de validação de conexão.</source>
        <translation>ERR0027: Velmoran Derazu connected to Velmoran Server but the validation of the connection failed at its start.</translation>
    </message>
    <message>
        <source>ERR0004: Conexão entre Velmoran Derazu e Velmoran Server interrompida. Contate o administrador do sistema.</source>
        <translation>ERR0004: Connection between Velmoran Derazu and Velmoran Server interrupted. Contact the system administrator.</translation>
    </message>
    <message>
        <source>ERR0028: Falha de execução no Workspace = %1
</source>
        <translation>ERR0028: Execution failure in Workspace = %1
</translation>
    </message>
    <message>
        <source>
Linha %1 Arquivo %2</source>
        <translation>
Line %1 File %2</translation>
    </message>
    <message>
        <source>ERR0001: Falha na execução de programa no Velmoran Derazu.</source>
        <translation>ERR0001: Failure running a program in Velmoran Derazu.</translation>
    </message>
    <message>
        <source>ERR0006: Erro indeterminado (2) na execução do Velmoran Derazu.
Comunique os passos para reproduzir o problema ao administrador do sistema.</source>
        <translation>ERR0006: Undetermined error (2) while running Velmoran Derazu.
Report the steps that reproduce the problem to the system administrator.</translation>
    </message>
    <message>
        <source>ERR0013: Erro em programa: Componente visual criado fora de janela ou sem janela associada!</source>
        <translation>ERR0013: Program error: visual component created outside a window or without an associated window!</translation>
    </message>
    <message>
        <source>ERR0020: Erro no programa: Somente pode haver 1(um) objeto tipo TWindow por programa.</source>
        <translation>ERR0020: Program error: there can be only 1 (one) object of type TWindow per program.</translation>
    </message>
    <message>
        <source>ERR0025: Falha indeterminada na execução do Velmoran Derazu. Contate o administrador do sistema.
Source Position %1
</source>
        <translation>ERR0025: Undetermined failure while running Velmoran Derazu. Contact the system administrator.
Source Position %1
</translation>
    </message>
    <message>
        <source>Por favor, aguarde...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>Validação</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>Ajuda</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Ajuda:</source>
        <translation>Help:</translation>
    </message>
    <message>
        <source>Validação:</source>
        <translation>Validation:</translation>
    </message>
    <message>
        <source>problema: </source>
        <translation>problem: </translation>
    </message>
    <message>
        <source>solução: </source>
        <translation>solution: </translation>
    </message>
    <message>
        <source>não há informação cadastrada! </source>
        <translation>no information registered! </translation>
    </message>
    <message>
        <source>pressione ENTER... </source>
        <translation>press ENTER... </translation>
    </message>
    <message>
        <source>Janeiro</source>
        <translation>January</translation>
    </message>
    <message>
        <source>Fevereiro</source>
        <translation>February</translation>
    </message>
    <message>
        <source>Março</source>
        <translation>March</translation>
    </message>
    <message>
        <source>Abril</source>
        <translation>April</translation>
    </message>
    <message>
        <source>Maio</source>
        <translation>May</translation>
    </message>
    <message>
        <source>Junho</source>
        <translation>June</translation>
    </message>
    <message>
        <source>Julho</source>
        <translation>July</translation>
    </message>
    <message>
        <source>Agosto</source>
        <translation>August</translation>
    </message>
    <message>
        <source>Setembro</source>
        <translation>September</translation>
    </message>
    <message>
        <source>Outubro</source>
        <translation>October</translation>
    </message>
    <message>
        <source>Novembro</source>
        <translation>November</translation>
    </message>
    <message>
        <source>Dezembro</source>
        <translation>December</translation>
    </message>
    <message>
        <source>voltar ano</source>
        <translation>previous year</translation>
    </message>
    <message>
        <source>voltar mês</source>
        <translation>previous month</translation>
    </message>
    <message>
        <source>avança mês</source>
        <translation>next month</translation>
    </message>
    <message>
        <source>avança ano</source>
        <translation>next year</translation>
    </message>
    <message>
        <source>Causa: %1</source>
        <translation>Cause: %1</translation>
    </message>
    <message>
        <source>falha de TLS: %1</source>
        <translation>TLS failure: %1</translation>
    </message>
    <message>
        <source>conexão recusada</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>nome do servidor não encontrado</source>
        <translation>host name not found</translation>
    </message>
    <message>
        <source>rede inalcançável</source>
        <translation>network unreachable</translation>
    </message>
    <message>
        <source>tempo de conexão esgotado</source>
        <translation>connection timed out</translation>
    </message>
    <message>
        <source>erro de rede %1 (%2)</source>
        <translation>network error %1 (%2)</translation>
    </message>
    <message>
        <source>E mais %1 erro(s), gravado(s) no log de erros.</source>
        <translation>And %1 more error(s), written to the error log.</translation>
    </message>
</context>
<context>
    <name>TMessageBox</name>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;Tentar novamente</source>
        <translation>&amp;Retry</translation>
    </message>
    <message>
        <source>&amp;Detalhes</source>
        <translation>&amp;Details</translation>
    </message>
</context>
<context>
    <name>TPageView</name>
    <message>
        <source>Maximizar</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Ir para página</source>
        <translation>Go to page</translation>
    </message>
    <message>
        <source>Ampliar (+)</source>
        <translation>Zoom in (+)</translation>
    </message>
    <message>
        <source>Reduzir (-)</source>
        <translation>Zoom out (-)</translation>
    </message>
</context>
<context>
    <name>TPrinterSpool</name>
    <message>
        <source>Maximizar</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Ir para página</source>
        <translation>Go to page</translation>
    </message>
    <message>
        <source>Ampliar (+)</source>
        <translation>Zoom in (+)</translation>
    </message>
    <message>
        <source>Reduzir (-)</source>
        <translation>Zoom out (-)</translation>
    </message>
    <message>
        <source>A pasta privada %1 não pode ser usada: %2</source>
        <translation>The private folder %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>não é uma pasta</source>
        <translation>it is not a folder</translation>
    </message>
    <message>
        <source>pertence a outro usuário (uid %1, não %2)</source>
        <translation>it belongs to another user (uid %1, not %2)</translation>
    </message>
    <message>
        <source>não pode ser criada %1</source>
        <translation>it cannot be created %1</translation>
    </message>
    <message>
        <source>não pode ser lida %1</source>
        <translation>it cannot be read %1</translation>
    </message>
</context>
</TS>
