<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>QObject</name>
    <message>
        <source>Sim</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>Não</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Problema:</source>
        <translation>Problema:</translation>
    </message>
    <message>
        <source>Solução:</source>
        <translation>Solución:</translation>
    </message>
    <message>
        <source>Aguarde...</source>
        <translation>Espere...</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Atenção</source>
        <translation>Atención</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmación</translation>
    </message>
    <message>
        <source>Parâmetros Iniciais</source>
        <translation>Parámetros Iniciales</translation>
    </message>
    <message>
        <source>O arquivo de configuração do Velmoran Derazu não foi
encontrado.
Preencha os campos abaixo para que as configurações 
iniciais sejam armazenadas.</source>
        <translation>No se encontró el archivo de configuración de Velmoran
Derazu.
Complete los campos abajo para que se guarden las 
configuraciones iniciales.</translation>
    </message>
    <message>
        <source>Nome ou endereço TCP/IP do servidor Velmoran</source>
        <translation>Nombre o dirección TCP/IP del servidor Velmoran</translation>
    </message>
    <message>
        <source>Porta TCP/IP de conexão do servidor Velmoran</source>
        <translation>Puerto TCP/IP de conexión del servidor Velmoran</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;Tentar novamente</source>
        <translation>&amp;Reintentar</translation>
    </message>
    <message>
        <source>Informe corretamente o nome ou endereço TCP/IP do servidor Velmoran!</source>
        <translation>¡Informe correctamente el nombre o la dirección TCP/IP del servidor Velmoran!</translation>
    </message>
    <message>
        <source>Não foi possível gravar configurações no arquivo %1. Contacte o administrador do sistema.</source>
        <translation>No fue posible grabar la configuración en el archivo %1. Contacte al administrador del sistema.</translation>
    </message>
    <message>
        <source>Programa inicial</source>
        <translation>Programa inicial</translation>
    </message>
    <message>
        <source>Comunicação no cliente</source>
        <translation>Comunicación en el cliente</translation>
    </message>
    <message>
        <source>Ambiente no servidor</source>
        <translation>Entorno en el servidor</translation>
    </message>
    <message>
        <source>*Uso com Metaframes, acesse a documentação do Lumenfront</source>
        <translation>*Para uso con Metaframes, consulte la documentación de Lumenfront</translation>
    </message>
    <message>
        <source>ERR0002: Não foi possível estabelecer conexão com Velmoran Server. Verifique suas configurações (rede ou Velmoran Derazu) ou contate o administrador do sistema.
</source>
        <translation>ERR0002: No fue posible establecer conexión con Velmoran Server. Verifique su configuración (red o Velmoran Derazu) o contacte al administrador del sistema.
</translation>
    </message>
    <message>
        <source>ERR0030: Erro interno no Velmoran Derazu. Contate o administrador do sistema.
 %1 Linha %2 Arquivo %3</source>
        <translation>ERR0030: Error interno en Velmoran Derazu. Contacte al administrador del sistema.
 %1 Línea %2 Archivo %3</translation>
    </message>
    <message>
        <source>ERR0000: Falha indeterminada na execução do Velmoran Derazu.
Comunique os passos para reprodução do erro para o administrador do sistema.</source>
        <translation>ERR0000: Falla indeterminada en la ejecución de Velmoran Derazu.
Comunique los pasos para reproducir el error al administrador del sistema.</translation>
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
        <translation>Opciones: 
-A  = Parámetro pasado al programa 
-C  = Conexión 
-E  = Entorno en el servidor 
-L  = Idioma (2 español, 3 inglés, 4 o r cirílico; otra letra: el idioma del sistema) 
-M  = Permite múltiples instancias 
-P  = Programa inicial 
-Q  = No muestra la pantalla de Splash 
-W  = Configuración 2 tier 
-Y  = Puerto del servidor 
-Z  = Dirección del servidor 
-T  = Versión de build de Lumenfront 
-AC  = Módulo de accesibilidad activo 
-?  = Ayuda</translation>
    </message>
    <message>
        <source>Parâmetros</source>
        <translation>Parámetros</translation>
    </message>
    <message>
        <source>ERR0010: Número máximo de sessões foi atingido. Máximo = %1</source>
        <translation>ERR0010: Se alcanzó el número máximo de sesiones. Máximo = %1</translation>
    </message>
    <message>
        <source>ERR0012: Parâmetro de execução %1 inválido. Verifique parametrização do Velmoran Derazu.</source>
        <translation>ERR0012: Parámetro de ejecución %1 inválido. Verifique la parametrización de Velmoran Derazu.</translation>
    </message>
    <message>
        <source>ERR0029: Memória insuficiente para continuar execução do Velmoran Derazu.
Feche alguns aplicativos e execute o Velmoran Derazu novamente.</source>
        <translation>ERR0029: Memoria insuficiente para continuar la ejecución de Velmoran Derazu.
Cierre algunas aplicaciones y ejecute Velmoran Derazu nuevamente.</translation>
    </message>
    <message>
        <source>ERR0011: Erro executando Velmoran Server Local (2 Tier).
Verifique os parâmetros TWOTIER e SERVERDIR no arquivo de configuração do Velmoran Derazu.
</source>
        <translation>ERR0011: Error al ejecutar Velmoran Server Local (2 Tier).
Verifique los parámetros TWOTIER y SERVERDIR en el archivo de configuración de Velmoran Derazu.
</translation>
    </message>
    <message>
        <source>ERR0005: Conexão entre Velmoran Derazu e Velmoran Server encerrada pelo Velmoran Server (Interrompida pelo administrador).</source>
        <translation>ERR0005: Conexión entre Velmoran Derazu y Velmoran Server finalizada por Velmoran Server (Interrumpida por el administrador).</translation>
    </message>
    <message>
        <source>ERR0003: Incompatibilidade de versão entre Velmoran Derazu e Velmoran Server. Contate o administrador do sistema.</source>
        <translation>ERR0003: Incompatibilidad de versión entre Velmoran Derazu y Velmoran Server. Contacte al administrador del sistema.</translation>
    </message>
    <message>
        <source>ERR0032: Conexão entre Velmoran Derazu e Velmoran Server interrompida. Contate o administrador do sistema.</source>
        <translation>ERR0032: Conexión entre Velmoran Derazu y Velmoran Server interrumpida. Contacte al administrador del sistema.</translation>
    </message>
    <message>
        <source>ERR0027: Velmoran Derazu conectou com Velmoran Server mas houve erro no início de validação de conexão.</source>
        <translation>ERR0027: Velmoran Derazu se conectó con Velmoran Server pero hubo un error al inicio de la validación de la conexión.</translation>
    </message>
    <message>
        <source>ERR0004: Conexão entre Velmoran Derazu e Velmoran Server interrompida. Contate o administrador do sistema.</source>
        <translation>ERR0004: Conexión entre Velmoran Derazu y Velmoran Server interrumpida. Contacte al administrador del sistema.</translation>
    </message>
    <message>
        <source>ERR0028: Falha de execução no Workspace = %1
</source>
        <translation>ERR0028: Falla de ejecución en el Workspace = %1
</translation>
    </message>
    <message>
        <source>
Linha %1 Arquivo %2</source>
        <translation>
Línea %1 Archivo %2</translation>
    </message>
    <message>
        <source>ERR0001: Falha na execução de programa no Velmoran Derazu.</source>
        <translation>ERR0001: Falla en la ejecución de programa en Velmoran Derazu.</translation>
    </message>
    <message>
        <source>ERR0006: Erro indeterminado (2) na execução do Velmoran Derazu.
Comunique os passos para reproduzir o problema ao administrador do sistema.</source>
        <translation>ERR0006: Error indeterminado (2) en la ejecución de Velmoran Derazu.
Comunique los pasos para reproducir el problema al administrador del sistema.</translation>
    </message>
    <message>
        <source>ERR0013: Erro em programa: Componente visual criado fora de janela ou sem janela associada!</source>
        <translation>ERR0013: Error en programa: ¡Componente visual creado fuera de ventana o sin ventana asociada!</translation>
    </message>
    <message>
        <source>ERR0020: Erro no programa: Somente pode haver 1(um) objeto tipo TWindow por programa.</source>
        <translation>ERR0020: Error en el programa: Solo puede haber 1 (un) objeto tipo TWindow por programa.</translation>
    </message>
    <message>
        <source>ERR0025: Falha indeterminada na execução do Velmoran Derazu. Contate o administrador do sistema.
Source Position %1
</source>
        <translation>ERR0025: Falla indeterminada en la ejecución de Velmoran Derazu. Contacte al administrador del sistema.
Source Position %1
</translation>
    </message>
    <message>
        <source>Por favor, aguarde...</source>
        <translation>Por favor, espere...</translation>
    </message>
    <message>
        <source>Validação</source>
        <translation>Validación</translation>
    </message>
    <message>
        <source>Ajuda</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Ajuda:</source>
        <translation>Ayuda:</translation>
    </message>
    <message>
        <source>Validação:</source>
        <translation>Validación:</translation>
    </message>
    <message>
        <source>problema: </source>
        <translation>problema: </translation>
    </message>
    <message>
        <source>solução: </source>
        <translation>solución: </translation>
    </message>
    <message>
        <source>não há informação cadastrada! </source>
        <translation>¡no hay información registrada! </translation>
    </message>
    <message>
        <source>pressione ENTER... </source>
        <translation>presione ENTER... </translation>
    </message>
    <message>
        <source>Janeiro</source>
        <translation>Enero</translation>
    </message>
    <message>
        <source>Fevereiro</source>
        <translation>Febrero</translation>
    </message>
    <message>
        <source>Março</source>
        <translation>Marzo</translation>
    </message>
    <message>
        <source>Abril</source>
        <translation>Abril</translation>
    </message>
    <message>
        <source>Maio</source>
        <translation>Mayo</translation>
    </message>
    <message>
        <source>Junho</source>
        <translation>Junio</translation>
    </message>
    <message>
        <source>Julho</source>
        <translation>Julio</translation>
    </message>
    <message>
        <source>Agosto</source>
        <translation>Agosto</translation>
    </message>
    <message>
        <source>Setembro</source>
        <translation>Septiembre</translation>
    </message>
    <message>
        <source>Outubro</source>
        <translation>Octubre</translation>
    </message>
    <message>
        <source>Novembro</source>
        <translation>Noviembre</translation>
    </message>
    <message>
        <source>Dezembro</source>
        <translation>Diciembre</translation>
    </message>
    <message>
        <source>voltar ano</source>
        <translation>año anterior</translation>
    </message>
    <message>
        <source>voltar mês</source>
        <translation>mes anterior</translation>
    </message>
    <message>
        <source>avança mês</source>
        <translation>mes siguiente</translation>
    </message>
    <message>
        <source>avança ano</source>
        <translation>año siguiente</translation>
    </message>
    <message>
        <source>Causa: %1</source>
        <translation>Causa: %1</translation>
    </message>
    <message>
        <source>falha de TLS: %1</source>
        <translation>fallo de TLS: %1</translation>
    </message>
    <message>
        <source>conexão recusada</source>
        <translation>conexión rechazada</translation>
    </message>
    <message>
        <source>nome do servidor não encontrado</source>
        <translation>nombre del servidor no encontrado</translation>
    </message>
    <message>
        <source>rede inalcançável</source>
        <translation>red inaccesible</translation>
    </message>
    <message>
        <source>tempo de conexão esgotado</source>
        <translation>tiempo de conexión agotado</translation>
    </message>
    <message>
        <source>erro de rede %1 (%2)</source>
        <translation>error de red %1 (%2)</translation>
    </message>
    <message>
        <source>E mais %1 erro(s), gravado(s) no log de erros.</source>
        <translation>Y %1 error(es) más, grabado(s) en el log de errores.</translation>
    </message>
</context>
<context>
    <name>TMessageBox</name>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;Tentar novamente</source>
        <translation>&amp;Reintentar</translation>
    </message>
    <message>
        <source>&amp;Detalhes</source>
        <translation>&amp;Detalles</translation>
    </message>
</context>
<context>
    <name>TPageView</name>
    <message>
        <source>Maximizar</source>
        <translation>Maximizar</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Ir para página</source>
        <translation>Ir a la página</translation>
    </message>
    <message>
        <source>Ampliar (+)</source>
        <translation>Ampliar (+)</translation>
    </message>
    <message>
        <source>Reduzir (-)</source>
        <translation>Reducir (-)</translation>
    </message>
</context>
<context>
    <name>TPrinterSpool</name>
    <message>
        <source>Maximizar</source>
        <translation>Maximizar</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Ir para página</source>
        <translation>Ir a la página</translation>
    </message>
    <message>
        <source>Ampliar (+)</source>
        <translation>Ampliar (+)</translation>
    </message>
    <message>
        <source>Reduzir (-)</source>
        <translation>Reducir (-)</translation>
    </message>
    <message>
        <source>A pasta privada %1 não pode ser usada: %2</source>
        <translation>La carpeta privada %1 no se puede usar: %2</translation>
    </message>
    <message>
        <source>não é uma pasta</source>
        <translation>no es una carpeta</translation>
    </message>
    <message>
        <source>pertence a outro usuário (uid %1, não %2)</source>
        <translation>pertenece a otro usuario (uid %1, no %2)</translation>
    </message>
    <message>
        <source>não pode ser criada %1</source>
        <translation>no se puede crear %1</translation>
    </message>
    <message>
        <source>não pode ser lida %1</source>
        <translation>no se puede leer %1</translation>
    </message>
</context>
</TS>
