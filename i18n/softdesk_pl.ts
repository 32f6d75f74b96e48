<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl">
<context>
    <name>softdesk</name>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Could not launch </source>
        <translation>Nie można otworzyć </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Polityką prywatności</translation>
    </message>
    <message>
        <source>According to </source>
        <translation>Zgodnie z </translation>
    </message>
    <message>
        <source>You can request the removal of personal data</source>
        <translation>Możesz poprosić o usunięcie danych osobowych</translation>
    </message>
    <message>
        <source>by mail </source>
        <translation>pocztą </translation>
    </message>
    <message>
        <source>coming_soon</source>
        <translation>Wkrótce</translation>
    </message>
    <message>
        <source>An error occurred while retrieving data. Please reload your data using the button below.</source>
        <translation>Podczas pobierania danych wystąpił błąd. Odśwież dane przyciskiem poniżej.</translation>
    </message>
    <message>
        <source>Unable to establish connection with PBX servers</source>
        <translation>Nie można połączyć się z serwerami centrali</translation>
    </message>
    <message>
        <source>STUN server</source>
        <translation>Serwer STUN</translation>
    </message>
    <message>
        <source>Your SIP account is logged in from another device. If it wasn’t you, contact </source>
        <translation>Na Twoje konto SIP zalogowano się z innego urządzenia. Jeśli to nie Ty, skontaktuj się z </translation>
    </message>
    <message>
        <source>support.</source>
        <translation>pomocą techniczną.</translation>
    </message>
    <message>
        <source>You cannot make or receive calls. The project is inactive. To activate, contact the project administrator or </source>
        <translation>Nie możesz wykonywać ani odbierać połączeń. Projekt jest nieaktywny. Aby go aktywować, skontaktuj się z administratorem projektu lub z </translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Zaloguj się</translation>
    </message>
    <message>
        <source>The application could not start.</source>
        <translation>Nie udało się uruchomić aplikacji.</translation>
    </message>
    <message>
        <source>SIP account name / Email</source>
        <translation>Nazwa konta SIP / E-mail</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nazwa użytkownika</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Hasło</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>Nie pamiętasz hasła?</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Zaloguj</translation>
    </message>
    <message>
        <source>Sign in with</source>
        <translation>Zaloguj przez</translation>
    </message>
    <message>
        <source>Authentication in progress</source>
        <translation>Trwa logowanie</translation>
    </message>
    <message>
        <source>Authentication failure</source>
        <translation>Błąd logowania</translation>
    </message>
    <message>
        <source>Select SIP account:</source>
        <translation>Wybierz konto SIP:</translation>
    </message>
    <message>
        <source>You can not use this SIP account</source>
        <translation>Nie możesz używać tego konta SIP</translation>
    </message>
    <message>
        <source>No sip accounts</source>
        <translation>Brak kont SIP</translation>
    </message>
    <message>
        <source>Username is empty</source>
        <translation>Nazwa użytkownika jest pusta</translation>
    </message>
    <message>
        <source>Username too short</source>
        <translation>Nazwa użytkownika jest za krótka</translation>
    </message>
    <message>
        <source>Username too long</source>
        <translation>Nazwa użytkownika jest za długa</translation>
    </message>
    <message>
        <source>Username contains invalid characters</source>
        <translation>Nazwa użytkownika zawiera niedozwolone znaki</translation>
    </message>
    <message>
        <source>Password is empty</source>
        <translation>Hasło jest puste</translation>
    </message>
    <message>
        <source>Password too short</source>
        <translation>Hasło jest za krótkie</translation>
    </message>
    <message>
        <source>Password too long</source>
        <translation>Hasło jest za długie</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>Please provide correct account</source>
        <translation>Podaj prawidłowe konto</translation>
    </message>
    <message>
        <source>Unexpected error occurred</source>
        <translation>Wystąpił nieoczekiwany błąd</translation>
    </message>
    <message>
        <source>Not found request error occurred</source>
        <translation>Błąd: nie znaleziono żądania</translation>
    </message>
</context>
</TS>
