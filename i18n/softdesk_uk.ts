<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk">
<context>
    <name>softdesk</name>
    <message>
        <source>Search</source>
        <translation>Пошук</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Оновити</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Could not launch </source>
        <translation>Не вдалося відкрити </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Політикою конфіденційності</translation>
    </message>
    <message>
        <source>According to </source>
        <translation>Відповідно до </translation>
    </message>
    <message>
        <source>You can request the removal of personal data</source>
        <translation>Ви можете запросити видалення персональних даних</translation>
    </message>
    <message>
        <source>by mail </source>
        <translation>поштою </translation>
    </message>
    <message>
        <source>coming_soon</source>
        <translation>Незабаром</translation>
    </message>
    <message>
        <source>An error occurred while retrieving data. Please reload your data using the button below.</source>
        <translation>Під час отримання даних сталася помилка. Оновіть дані кнопкою нижче.</translation>
    </message>
    <message>
        <source>Unable to establish connection with PBX servers</source>
        <translation>Не вдається встановити зв'язок із серверами АТС</translation>
    </message>
    <message>
        <source>STUN server</source>
        <translation>STUN-сервер</translation>
    </message>
    <message>
        <source>Your SIP account is logged in from another device. If it wasn’t you, contact </source>
        <translation>У ваш SIP-акаунт виконано вхід з іншого пристрою. Якщо це були не ви, зверніться до </translation>
    </message>
    <message>
        <source>support.</source>
        <translation>підтримки.</translation>
    </message>
    <message>
        <source>You cannot make or receive calls. The project is inactive. To activate, contact the project administrator or </source>
        <translation>Ви не можете телефонувати й приймати дзвінки. Проєкт неактивний. Для активації зверніться до адміністратора проєкту або до </translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Увійти</translation>
    </message>
    <message>
        <source>The application could not start.</source>
        <translation>Не вдалося запустити застосунок.</translation>
    </message>
    <message>
        <source>SIP account name / Email</source>
        <translation>Ім'я SIP-акаунта / Email</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Ім'я користувача</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>Забули пароль?</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Увійти</translation>
    </message>
    <message>
        <source>Sign in with</source>
        <translation>Увійти через</translation>
    </message>
    <message>
        <source>Authentication in progress</source>
        <translation>Виконується вхід</translation>
    </message>
    <message>
        <source>Authentication failure</source>
        <translation>Помилка входу</translation>
    </message>
    <message>
        <source>Select SIP account:</source>
        <translation>Виберіть SIP-акаунт:</translation>
    </message>
    <message>
        <source>You can not use this SIP account</source>
        <translation>Цей SIP-акаунт використовувати не можна</translation>
    </message>
    <message>
        <source>No sip accounts</source>
        <translation>Немає SIP-акаунтів</translation>
    </message>
    <message>
        <source>Username is empty</source>
        <translation>Ім'я користувача не заповнено</translation>
    </message>
    <message>
        <source>Username too short</source>
        <translation>Ім'я користувача занадто коротке</translation>
    </message>
    <message>
        <source>Username too long</source>
        <translation>Ім'я користувача занадто довге</translation>
    </message>
    <message>
        <source>Username contains invalid characters</source>
        <translation>Ім'я користувача містить неприпустимі символи</translation>
    </message>
    <message>
        <source>Password is empty</source>
        <translation>Пароль не заповнено</translation>
    </message>
    <message>
        <source>Password too short</source>
        <translation>Пароль занадто короткий</translation>
    </message>
    <message>
        <source>Password too long</source>
        <translation>Пароль занадто довгий</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Відкрити</translation>
    </message>
    <message>
        <source>Please provide correct account</source>
        <translation>Вкажіть правильний акаунт</translation>
    </message>
    <message>
        <source>Unexpected error occurred</source>
        <translation>Сталася неочікувана помилка</translation>
    </message>
    <message>
        <source>Not found request error occurred</source>
        <translation>Помилка: запит не знайдено</translation>
    </message>
</context>
</TS>
