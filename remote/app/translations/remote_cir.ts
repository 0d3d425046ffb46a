<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="pt_BR">
<context>
    <name>QObject</name>
    <message>
        <source>Sim</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>Não</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Problema:</source>
        <translation>Проблема:</translation>
    </message>
    <message>
        <source>Solução:</source>
        <translation>Решение:</translation>
    </message>
    <message>
        <source>Aguarde...</source>
        <translation>Подождите...</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Atenção</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Por favor, aguarde...</source>
        <translation>Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>Validação</source>
        <translation>Проверка</translation>
    </message>
    <message>
        <source>Ajuda</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Ajuda:</source>
        <translation>Справка:</translation>
    </message>
    <message>
        <source>Validação:</source>
        <translation>Проверка:</translation>
    </message>
    <message>
        <source>problema: </source>
        <translation>проблема: </translation>
    </message>
    <message>
        <source>solução: </source>
        <translation>решение: </translation>
    </message>
    <message>
        <source>não há informação cadastrada! </source>
        <translation>нет зарегистрированной информации! </translation>
    </message>
    <message>
        <source>pressione ENTER... </source>
        <translation>нажмите ENTER... </translation>
    </message>
    <message>
        <source>Causa: %1</source>
        <translation>Причина: %1</translation>
    </message>
    <message>
        <source>falha de TLS: %1</source>
        <translation>ошибка TLS: %1</translation>
    </message>
    <message>
        <source>conexão recusada</source>
        <translation>в соединении отказано</translation>
    </message>
    <message>
        <source>nome do servidor não encontrado</source>
        <translation>имя сервера не найдено</translation>
    </message>
    <message>
        <source>rede inalcançável</source>
        <translation>сеть недоступна</translation>
    </message>
    <message>
        <source>tempo de conexão esgotado</source>
        <translation>время ожидания соединения истекло</translation>
    </message>
    <message>
        <source>erro de rede %1 (%2)</source>
        <translation>сетевая ошибка %1 (%2)</translation>
    </message>
    <message>
        <source>E mais %1 erro(s), gravado(s) no log de erros.</source>
        <translation>И ещё ошибок: %1, записаны в журнал ошибок.</translation>
    </message>
</context>
<context>
    <name>TMessageBox</name>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;ОК</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Отмена</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Да</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;Нет</translation>
    </message>
    <message>
        <source>&amp;Tentar novamente</source>
        <translation>&amp;Повторить</translation>
    </message>
    <message>
        <source>&amp;Detalhes</source>
        <translation>&amp;Подробнее</translation>
    </message>
</context>
<context>
    <name>TPageView</name>
    <message>
        <source>Maximizar</source>
        <translation>Развернуть</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Следующая страница</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Предыдущая страница</translation>
    </message>
    <message>
        <source>Ir para página</source>
        <translation>Перейти к странице</translation>
    </message>
    <message>
        <source>Ampliar (+)</source>
        <translation>Увеличить (+)</translation>
    </message>
    <message>
        <source>Reduzir (-)</source>
        <translation>Уменьшить (-)</translation>
    </message>
</context>
<context>
    <name>TPrinterSpool</name>
    <message>
        <source>Maximizar</source>
        <translation>Развернуть</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Следующая страница</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Предыдущая страница</translation>
    </message>
    <message>
        <source>Ir para página</source>
        <translation>Перейти к странице</translation>
    </message>
    <message>
        <source>Ampliar (+)</source>
        <translation>Увеличить (+)</translation>
    </message>
    <message>
        <source>Reduzir (-)</source>
        <translation>Уменьшить (-)</translation>
    </message>
    <message>
        <source>A pasta privada %1 não pode ser usada: %2</source>
        <translation>Личную папку %1 нельзя использовать: %2</translation>
    </message>
    <message>
        <source>não é uma pasta</source>
        <translation>это не папка</translation>
    </message>
    <message>
        <source>pertence a outro usuário (uid %1, não %2)</source>
        <translation>она принадлежит другому пользователю (uid %1, не %2)</translation>
    </message>
    <message>
        <source>não pode ser criada %1</source>
        <translation>её нельзя создать %1</translation>
    </message>
    <message>
        <source>não pode ser lida %1</source>
        <translation>её нельзя прочитать %1</translation>
    </message>
</context>
</TS>
