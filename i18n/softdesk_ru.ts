<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>softdesk</name>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Could not launch </source>
        <translation>Не удалось открыть </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Политикой конфиденциальности</translation>
    </message>
    <message>
        <source>According to </source>
        <translation>В соответствии с </translation>
    </message>
    <message>
        <source>You can request the removal of personal data</source>
        <translation>Вы можете запросить удаление персональных данных</translation>
    </message>
    <message>
        <source>by mail </source>
        <translation>по почте </translation>
    </message>
    <message>
        <source>coming_soon</source>
        <translation>Скоро будет</translation>
    </message>
    <message>
        <source>An error occurred while retrieving data. Please reload your data using the button below.</source>
        <translation>При получении данных произошла ошибка. Обновите данные кнопкой ниже.</translation>
    </message>
    <message>
        <source>Unable to establish connection with PBX servers</source>
        <translation>Не удаётся установить связь с серверами АТС</translation>
    </message>
    <message>
        <source>STUN server</source>
        <translation>STUN-сервер</translation>
    </message>
    <message>
        <source>Your SIP account is logged in from another device. If it wasn’t you, contact </source>
        <translation>В ваш SIP-аккаунт выполнен вход с другого устройства. Если это были не вы, обратитесь в </translation>
    </message>
    <message>
        <source>support.</source>
        <translation>поддержку.</translation>
    </message>
    <message>
        <source>You cannot make or receive calls. The project is inactive. To activate, contact the project administrator or </source>
        <translation>Вы не можете звонить и принимать звонки. Проект неактивен. Для активации обратитесь к администратору проекта или в </translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>The application could not start.</source>
        <translation>Не удалось запустить приложение.</translation>
    </message>
    <message>
        <source>SIP account name / Email</source>
        <translation>Имя SIP-аккаунта / Email</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>Забыли пароль?</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>Sign in with</source>
        <translation>Войти через</translation>
    </message>
    <message>
        <source>Authentication in progress</source>
        <translation>Выполняется вход</translation>
    </message>
    <message>
        <source>Authentication failure</source>
        <translation>Ошибка входа</translation>
    </message>
    <message>
        <source>Select SIP account:</source>
        <translation>Выберите SIP-аккаунт:</translation>
    </message>
    <message>
        <source>You can not use this SIP account</source>
        <translation>Этот SIP-аккаунт использовать нельзя</translation>
    </message>
    <message>
        <source>No sip accounts</source>
        <translation>Нет SIP-аккаунтов</translation>
    </message>
    <message>
        <source>Username is empty</source>
        <translation>Имя пользователя не заполнено</translation>
    </message>
    <message>
        <source>Username too short</source>
        <translation>Имя пользователя слишком короткое</translation>
    </message>
    <message>
        <source>Username too long</source>
        <translation>Имя пользователя слишком длинное</translation>
    </message>
    <message>
        <source>Username contains invalid characters</source>
        <translation>Имя пользователя содержит недопустимые символы</translation>
    </message>
    <message>
        <source>Password is empty</source>
        <translation>Пароль не заполнен</translation>
    </message>
    <message>
        <source>Password too short</source>
        <translation>Пароль слишком короткий</translation>
    </message>
    <message>
        <source>Password too long</source>
        <translation>Пароль слишком длинный</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Please provide correct account</source>
        <translation>Укажите правильный аккаунт</translation>
    </message>
    <message>
        <source>Unexpected error occurred</source>
        <translation>Произошла непредвиденная ошибка</translation>
    </message>
    <message>
        <source>Not found request error occurred</source>
        <translation>Ошибка: запрос не найден</translation>
    </message>
</context>
</TS>
