<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="bg">
<context>
    <name>softdesk</name>
    <message>
        <source>Search</source>
        <translation>Търсене</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Презареди</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Затвори</translation>
    </message>
    <message>
        <source>Could not launch </source>
        <translation>Не може да се отвори </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Политиката за поверителност</translation>
    </message>
    <message>
        <source>According to </source>
        <translation>Съгласно </translation>
    </message>
    <message>
        <source>You can request the removal of personal data</source>
        <translation>Можете да поискате изтриване на личните данни</translation>
    </message>
    <message>
        <source>by mail </source>
        <translation>по пощата </translation>
    </message>
    <message>
        <source>coming_soon</source>
        <translation>Очаквайте скоро</translation>
    </message>
    <message>
        <source>An error occurred while retrieving data. Please reload your data using the button below.</source>
        <translation>Възникна грешка при извличането на данните. Презаредете ги с бутона по-долу.</translation>
    </message>
    <message>
        <source>Unable to establish connection with PBX servers</source>
        <translation>Не може да се установи връзка със сървърите на централата</translation>
    </message>
    <message>
        <source>STUN server</source>
        <translation>STUN сървър</translation>
    </message>
    <message>
        <source>Your SIP account is logged in from another device. If it wasn’t you, contact </source>
        <translation>Във вашия SIP акаунт е влязено от друго устройство. Ако не сте били вие, свържете се с </translation>
    </message>
    <message>
        <source>support.</source>
        <translation>поддръжката.</translation>
    </message>
    <message>
        <source>You cannot make or receive calls. The project is inactive. To activate, contact the project administrator or </source>
        <translation>Не можете да провеждате и приемате обаждания. Проектът е неактивен. За активиране се свържете с администратора на проекта или с </translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>The application could not start.</source>
        <translation>Приложението не можа да стартира.</translation>
    </message>
    <message>
        <source>SIP account name / Email</source>
        <translation>Име на SIP акаунт / Имейл</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Потребителско име</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Парола</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>Забравена парола?</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Sign in with</source>
        <translation>Вход с</translation>
    </message>
    <message>
        <source>Authentication in progress</source>
        <translation>Извършва се вход</translation>
    </message>
    <message>
        <source>Authentication failure</source>
        <translation>Неуспешен вход</translation>
    </message>
    <message>
        <source>Select SIP account:</source>
        <translation>Изберете SIP акаунт:</translation>
    </message>
    <message>
        <source>You can not use this SIP account</source>
        <translation>Не можете да използвате този SIP акаунт</translation>
    </message>
    <message>
        <source>No sip accounts</source>
        <translation>Няма SIP акаунти</translation>
    </message>
    <message>
        <source>Username is empty</source>
        <translation>Потребителското име е празно</translation>
    </message>
    <message>
        <source>Username too short</source>
        <translation>Потребителското име е твърде кратко</translation>
    </message>
    <message>
        <source>Username too long</source>
        <translation>Потребителското име е твърде дълго</translation>
    </message>
    <message>
        <source>Username contains invalid characters</source>
        <translation>Потребителското име съдържа невалидни символи</translation>
    </message>
    <message>
        <source>Password is empty</source>
        <translation>Паролата е празна</translation>
    </message>
    <message>
        <source>Password too short</source>
        <translation>Паролата е твърде кратка</translation>
    </message>
    <message>
        <source>Password too long</source>
        <translation>Паролата е твърде дълга</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Отвори</translation>
    </message>
    <message>
        <source>Please provide correct account</source>
        <translation>Моля, посочете правилен акаунт</translation>
    </message>
    <message>
        <source>Unexpected error occurred</source>
        <translation>Възникна неочаквана грешка</translation>
    </message>
    <message>
        <source>Not found request error occurred</source>
        <translation>Грешка: заявката не е намерена</translation>
    </message>
</context>
</TS>
