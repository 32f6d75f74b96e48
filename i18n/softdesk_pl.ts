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
    <message>
        <source>Connection request timeout</source>
        <translation>Przekroczono czas oczekiwania na połączenie</translation>
    </message>
    <message>
        <source>Send timeout in connection with API server</source>
        <translation>Przekroczono czas wysyłania danych do serwera API</translation>
    </message>
    <message>
        <source>Connection receive timeout</source>
        <translation>Przekroczono czas oczekiwania na odpowiedź serwera</translation>
    </message>
    <message>
        <source>Invalid SSL certificate</source>
        <translation>Nieprawidłowy certyfikat SSL</translation>
    </message>
    <message>
        <source>Request Cancelled</source>
        <translation>Żądanie zostało anulowane</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Brak połączenia z internetem</translation>
    </message>
    <message>
        <source>Service unavailable</source>
        <translation>Usługa niedostępna</translation>
    </message>
    <message>
        <source>Unauthorized request error occurred</source>
        <translation>Błąd: nieautoryzowane żądanie</translation>
    </message>
    <message>
        <source>Error due to a conflict</source>
        <translation>Błąd z powodu konfliktu</translation>
    </message>
    <message>
        <source>Too many requests</source>
        <translation>Zbyt wiele żądań</translation>
    </message>
    <message>
        <source>Internal Server Error</source>
        <translation>Wewnętrzny błąd serwera</translation>
    </message>
    <message>
        <source>Unable to process the data</source>
        <translation>Nie można przetworzyć danych</translation>
    </message>
    <message>
        <source>STUN server is too short</source>
        <translation>Adres serwera STUN jest za krótki</translation>
    </message>
    <message>
        <source>STUN server is too long</source>
        <translation>Adres serwera STUN jest za długi</translation>
    </message>
    <message>
        <source>STUN server is wrong format</source>
        <translation>Nieprawidłowy format adresu serwera STUN</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Oczekiwanie</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Invalid sender or recipient number. Please try again or contact </source>
        <translation>Nieprawidłowy numer nadawcy lub odbiorcy. Spróbuj ponownie lub skontaktuj się z </translation>
    </message>
    <message>
        <source>An error has occurred, please try again or contact </source>
        <translation>Wystąpił błąd. Spróbuj ponownie lub skontaktuj się z </translation>
    </message>
    <message>
        <source>The number from which an attempt was made to send SMS does not support sending SMS or has been deleted from the project. Please contact </source>
        <translation>Numer, z którego próbowano wysłać SMS, nie obsługuje wysyłania SMS lub został usunięty z projektu. Skontaktuj się z </translation>
    </message>
    <message>
        <source>Your user has been removed from the current project. Please contact </source>
        <translation>Twój użytkownik został usunięty z bieżącego projektu. Skontaktuj się z </translation>
    </message>
    <message>
        <source>The limit for sending SMS messages from this number has been reached. Please contact </source>
        <translation>Osiągnięto limit wysyłania wiadomości SMS z tego numeru. Skontaktuj się z </translation>
    </message>
    <message>
        <source>There are not enough funds on the project balance to send SMS messages. Please contact the project administrator.</source>
        <translation>Na saldzie projektu brakuje środków na wysyłanie wiadomości SMS. Skontaktuj się z administratorem projektu.</translation>
    </message>
    <message>
        <source>Maximum SMS message length reached.</source>
        <translation>Osiągnięto maksymalną długość wiadomości SMS.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Dostępny</translation>
    </message>
    <message>
        <source>Do not disturb 1h</source>
        <translation>Nie przeszkadzać 1 godz.</translation>
    </message>
    <message>
        <source>Do not disturb all day</source>
        <translation>Nie przeszkadzać cały dzień</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <translation>Nie przeszkadzać</translation>
    </message>
    <message>
        <source>Less than week ago</source>
        <translation>Mniej niż tydzień temu</translation>
    </message>
    <message>
        <source>Less than day ago</source>
        <translation>Mniej niż dzień temu</translation>
    </message>
    <message>
        <source>Less than minute ago</source>
        <translation>Mniej niż minutę temu</translation>
    </message>
    <message>
        <source>Less than hour ago</source>
        <translation>Mniej niż godzinę temu</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Nieznany</translation>
    </message>
    <message>
        <source>Dear Manager</source>
        <translation>Szanowny Menedżerze</translation>
    </message>
    <message>
        <source>You have an incoming call</source>
        <translation>Masz połączenie przychodzące</translation>
    </message>
    <message>
        <source>from</source>
        <translation>od</translation>
    </message>
    <message>
        <source>Calling</source>
        <translation>Dzwonienie</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>Połączenie przychodzące</translation>
    </message>
    <message>
        <source>calls waiting</source>
        <translation>oczekujące połączenia</translation>
    </message>
    <message>
        <source>On hold</source>
        <translation>Wstrzymane</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Przekaż</translation>
    </message>
    <message>
        <source>There is a newer version available for downloading</source>
        <translation>Dostępna jest nowsza wersja do pobrania</translation>
    </message>
    <message>
        <source>by link</source>
        <translation>pod linkiem</translation>
    </message>
    <message>
        <source>The speakers or microphone are not detected or are not working</source>
        <translation>Głośniki lub mikrofon nie zostały wykryte lub nie działają</translation>
    </message>
    <message>
        <source>You are in Do Not Disturb mode</source>
        <translation>Jesteś w trybie „Nie przeszkadzać”</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Wyłącz</translation>
    </message>
    <message>
        <source>Settings saved successfully</source>
        <translation>Ustawienia zostały zapisane</translation>
    </message>
    <message>
        <source>Oops! Something went wrong while saving the settings</source>
        <translation>Ups! Coś poszło nie tak podczas zapisywania ustawień</translation>
    </message>
    <message>
        <source>Failed to connect to the dialog, please try again</source>
        <translation>Nie udało się połączyć z rozmową, spróbuj ponownie</translation>
    </message>
    <message>
        <source>Finish the call before starting to listen to a new one</source>
        <translation>Zakończ połączenie, zanim zaczniesz słuchać nowego</translation>
    </message>
    <message>
        <source>An error occurred while changing one of the audio devices</source>
        <translation>Wystąpił błąd podczas zmiany jednego z urządzeń audio</translation>
    </message>
    <message>
        <source>We are trying to connect, please check your connection</source>
        <translation>Próbujemy się połączyć, sprawdź swoje połączenie</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>Dostępna nowa wersja</translation>
    </message>
    <message>
        <source>Update required!</source>
        <translation>Wymagana aktualizacja!</translation>
    </message>
    <message>
        <source>Update your application</source>
        <translation>Zaktualizuj aplikację</translation>
    </message>
    <message>
        <source>The application is outdated. Update it to the latest version to continue using it</source>
        <translation>Aplikacja jest nieaktualna. Zaktualizuj ją do najnowszej wersji, aby dalej z niej korzystać</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Później</translation>
    </message>
    <message>
        <source>Closing the application will finish all ongoing calls, and you will stop receiving new calls. Are you sure?</source>
        <translation>Zamknięcie aplikacji zakończy wszystkie trwające połączenia i przestaniesz odbierać nowe. Czy na pewno?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Messengers</source>
        <translation>Komunikatory</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Historia połączeń</translation>
    </message>
    <message>
        <source>Dialer</source>
        <translation>Wybieranie</translation>
    </message>
    <message>
        <source>Clients on site</source>
        <translation>Klienci na stronie</translation>
    </message>
    <message>
        <source>Contact book</source>
        <translation>Kontakty</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Wsparcie</translation>
    </message>
    <message>
        <source>About</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Wyloguj</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debugowanie</translation>
    </message>
    <message>
        <source>New call</source>
        <translation>Nowe połączenie</translation>
    </message>
    <message>
        <source>Transfer call</source>
        <translation>Przekaż połączenie</translation>
    </message>
    <message>
        <source>New 
call</source>
        <translation>Nowe 
połączenie</translation>
    </message>
    <message>
        <source>Dialer call</source>
        <translation>Wybieranie</translation>
    </message>
    <message>
        <source>Scout</source>
        <translation>Scout</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Od</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Edit 
contact</source>
        <translation>Edytuj 
kontakt</translation>
    </message>
    <message>
        <source>Create 
contact</source>
        <translation>Utwórz 
kontakt</translation>
    </message>
    <message>
        <source>Please fill phone number</source>
        <translation>Wpisz numer telefonu</translation>
    </message>
    <message>
        <source>You have reached maximum active calls</source>
        <translation>Osiągnięto maksymalną liczbę aktywnych połączeń</translation>
    </message>
    <message>
        <source>Enter recipient's number</source>
        <translation>Wpisz numer odbiorcy</translation>
    </message>
    <message>
        <source>Enter full recipient's number</source>
        <translation>Wpisz pełny numer odbiorcy</translation>
    </message>
    <message>
        <source>Type phone number</source>
        <translation>Wpisz numer telefonu</translation>
    </message>
    <message>
        <source>Send SMS</source>
        <translation>Wyślij SMS</translation>
    </message>
    <message>
        <source>Hangup call</source>
        <translation>Zakończ połączenie</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Wyłącz wyciszenie</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Wycisz</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wznów</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Wstrzymaj</translation>
    </message>
    <message>
        <source>Pick up call</source>
        <translation>Odbierz</translation>
    </message>
    <message>
        <source>Number copied to clipboard</source>
        <translation>Numer skopiowany do schowka</translation>
    </message>
    <message>
        <source>Not implement</source>
        <translation>Nie zaimplementowano</translation>
    </message>
    <message>
        <source>Create new contact</source>
        <translation>Utwórz nowy kontakt</translation>
    </message>
    <message>
        <source>Add to existing</source>
        <translation>Dodaj do istniejącego</translation>
    </message>
    <message>
        <source>Select contact</source>
        <translation>Wybierz kontakt</translation>
    </message>
    <message>
        <source>Select action</source>
        <translation>Wybierz działanie</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>Numer telefonu</translation>
    </message>
    <message>
        <source>Delete symbol</source>
        <translation>Usuń znak</translation>
    </message>
    <message>
        <source>Communicate with users through the channel that suits them best: by phone or in messengers. All calls and messages are routed to a single interface. Get valuable customer insights. Save about 5 hours of working time per month per manager.</source>
        <translation>Komunikuj się z użytkownikami kanałem, który najbardziej im odpowiada: telefonicznie lub w komunikatorach. Wszystkie połączenia i wiadomości trafiają do jednego interfejsu. Zdobywaj cenne informacje o klientach. Oszczędzaj około 5 godzin pracy miesięcznie na każdego menedżera.</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Licencje</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Warunki korzystania</translation>
    </message>
    <message>
        <source>Leave feedback</source>
        <translation>Zostaw opinię</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Ustawienia aplikacji</translation>
    </message>
    <message>
        <source>Notifications and sounds</source>
        <translation>Powiadomienia i dźwięki</translation>
    </message>
    <message>
        <source>Scout settings</source>
        <translation>Ustawienia Scout</translation>
    </message>
    <message>
        <source>Call history settings</source>
        <translation>Ustawienia historii połączeń</translation>
    </message>
    <message>
        <source>VoIP settings</source>
        <translation>Ustawienia VoIP</translation>
    </message>
    <message>
        <source>Power Dialer settings</source>
        <translation>Ustawienia Power Dialer</translation>
    </message>
    <message>
        <source>Version copied to clipboard</source>
        <translation>Wersja skopiowana do schowka</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Angielski</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Ukraiński</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Bułgarski</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Rosyjski</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>Application window settings</source>
        <translation>Ustawienia okna aplikacji</translation>
    </message>
    <message>
        <source>Always on top</source>
        <translation>Zawsze na wierzchu</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Urządzenia</translation>
    </message>
    <message>
        <source>Audio input device</source>
        <translation>Urządzenie wejściowe audio</translation>
    </message>
    <message>
        <source>Audio output device</source>
        <translation>Urządzenie wyjściowe audio</translation>
    </message>
    <message>
        <source>Volume settings</source>
        <translation>Ustawienia głośności</translation>
    </message>
    <message>
        <source>Ringtone volume</source>
        <translation>Głośność dzwonka</translation>
    </message>
    <message>
        <source>Ringtone file</source>
        <translation>Plik dzwonka</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Wybierz plik</translation>
    </message>
    <message>
        <source>the default ringtone will be used</source>
        <translation>zostanie użyty domyślny dzwonek</translation>
    </message>
    <message>
        <source>Notifications settings</source>
        <translation>Ustawienia powiadomień</translation>
    </message>
    <message>
        <source>Enable push notification</source>
        <translation>Włącz powiadomienia push</translation>
    </message>
    <message>
        <source>A file with this name is already in your documents folder. Replace it?</source>
        <translation>Plik o tej nazwie jest już w folderze dokumentów. Zastąpić go?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Zastąp</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopiuj</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Zadzwoń</translation>
    </message>
    <message>
        <source>My calls</source>
        <translation>Moje połączenia</translation>
    </message>
    <message>
        <source>Missed calls</source>
        <translation>Nieodebrane</translation>
    </message>
    <message>
        <source>This call list is empty. Make or receive first call.</source>
        <translation>Ta lista połączeń jest pusta. Wykonaj lub odbierz pierwsze połączenie.</translation>
    </message>
    <message>
        <source>There is no missed calls that require your attention. You’re working great.</source>
        <translation>Brak nieodebranych połączeń wymagających Twojej uwagi. Świetna robota.</translation>
    </message>
    <message>
        <source>ANSWERED</source>
        <translation>ODEBRANE</translation>
    </message>
    <message>
        <source>NO ANSWER</source>
        <translation>BRAK ODPOWIEDZI</translation>
    </message>
    <message>
        <source>BUSY</source>
        <translation>ZAJĘTE</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>NIEUDANE</translation>
    </message>
    <message>
        <source>PROPER</source>
        <translation>OBSŁUŻONE</translation>
    </message>
    <message>
        <source>REPEATED</source>
        <translation>POWTÓRZONE</translation>
    </message>
    <message>
        <source>Power Dialer</source>
        <translation>Power Dialer</translation>
    </message>
    <message>
        <source>Power Dialer - waiting...</source>
        <translation>Power Dialer - oczekiwanie...</translation>
    </message>
    <message>
        <source>Power Dialer - paused</source>
        <translation>Power Dialer - wstrzymany</translation>
    </message>
    <message>
        <source>Next call in: </source>
        <translation>Następne połączenie za: </translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
    <message>
        <source>Start power dialer</source>
        <translation>Uruchom power dialer</translation>
    </message>
    <message>
        <source>Next call</source>
        <translation>Następne połączenie</translation>
    </message>
    <message>
        <source>Pause power dialer</source>
        <translation>Wstrzymaj power dialer</translation>
    </message>
    <message>
        <source>Apply changes now</source>
        <translation>Zastosuj zmiany teraz</translation>
    </message>
    <message>
        <source>Days period</source>
        <translation>Okres w dniach</translation>
    </message>
    <message>
        <source>Maximum number of calls per period</source>
        <translation>Maksymalna liczba połączeń w okresie</translation>
    </message>
    <message>
        <source>Reject incoming calls while active Power Dialer</source>
        <translation>Odrzucaj połączenia przychodzące podczas pracy Power Dialer</translation>
    </message>
    <message>
        <source>Timeout between calls in seconds</source>
        <translation>Przerwa między połączeniami w sekundach</translation>
    </message>
    <message>
        <source>Dialing duration in seconds</source>
        <translation>Czas wybierania w sekundach</translation>
    </message>
    <message>
        <source>Term in days</source>
        <translation>Okres w dniach</translation>
    </message>
    <message>
        <source>Sessions per period</source>
        <translation>Sesje w okresie</translation>
    </message>
    <message>
        <source>Information to be displayed in Vexmoor Scout</source>
        <translation>Informacje wyświetlane w Vexmoor Scout</translation>
    </message>
    <message>
        <source>Section "Summary"</source>
        <translation>Sekcja „Podsumowanie”</translation>
    </message>
    <message>
        <source>All sessions for period</source>
        <translation>Wszystkie sesje w okresie</translation>
    </message>
    <message>
        <source>Top 5 pages for period</source>
        <translation>5 najpopularniejszych stron w okresie</translation>
    </message>
    <message>
        <source>Provide custom STUN server like stun.example.com:3478</source>
        <translation>Podaj własny serwer STUN, np. stun.example.com:3478</translation>
    </message>
    <message>
        <source>Built-in STUN servers: %1. A server entered above is used first, with the highest priority.</source>
        <translation>Wbudowane serwery STUN: %1. Serwer podany powyżej jest używany jako pierwszy, z najwyższym priorytetem.</translation>
    </message>
    <message>
        <source>Call control</source>
        <translation>Sterowanie połączeniami</translation>
    </message>
    <message>
        <source>Reject incoming calls while active conversation</source>
        <translation>Odrzucaj połączenia przychodzące podczas rozmowy</translation>
    </message>
    <message>
        <source>Connection settings</source>
        <translation>Ustawienia połączenia</translation>
    </message>
    <message>
        <source>Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?</source>
        <translation>Zastosowanie zmian teraz ponownie połączy linię telefoniczną i zakończy wszystkie trwające połączenia. Kontynuować?</translation>
    </message>
    <message>
        <source>Transfer dialog</source>
        <translation>Przekaż dialog</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Wiadomość</translation>
    </message>
    <message>
        <source>Scout
info</source>
        <translation>Info
Scout</translation>
    </message>
    <message>
        <source>Scout info</source>
        <translation>Info Scout</translation>
    </message>
    <message>
        <source>Scout is empty</source>
        <translation>Scout jest pusty</translation>
    </message>
    <message>
        <source>Scout is
empty</source>
        <translation>Scout
jest pusty</translation>
    </message>
    <message>
        <source>Create new
contact</source>
        <translation>Nowy
kontakt</translation>
    </message>
    <message>
        <source>Add to
existing</source>
        <translation>Dodaj do
istniejącego</translation>
    </message>
    <message>
        <source>The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.</source>
        <translation>Lista klientów jest pusta. Dodaj klienta do swojego projektu Vexmoor lub skontaktuj się z administratorem.</translation>
    </message>
    <message>
        <source>This list of employees is empty. Add the employee to your Vexmoor project or contact the administrator.</source>
        <translation>Ta lista pracowników jest pusta. Dodaj pracownika do swojego projektu Vexmoor lub skontaktuj się z administratorem.</translation>
    </message>
    <message>
        <source>This list of departments is empty. Add the department to your Vexmoor project or contact the administrator.</source>
        <translation>Ta lista działów jest pusta. Dodaj dział do swojego projektu Vexmoor lub skontaktuj się z administratorem.</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>No department</source>
        <translation>Bez działu</translation>
    </message>
    <message>
        <source> (It&apos;s you)</source>
        <translation> (To ty)</translation>
    </message>
    <message>
        <source>Ext. number</source>
        <translation>Nr wewn.</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Klienci</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Pracownicy</translation>
    </message>
    <message>
        <source>Departments</source>
        <translation>Działy</translation>
    </message>
    <message>
        <source>Contact has no number</source>
        <translation>Kontakt nie ma numeru</translation>
    </message>
    <message>
        <source>All sessions</source>
        <translation>Wszystkie sesje</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Deal</source>
        <translation>Transakcja</translation>
    </message>
    <message>
        <source>Everyone is resting.</source>
        <translation>Wszyscy odpoczywają.</translation>
    </message>
    <message>
        <source>Last page not available</source>
        <translation>Ostatnia strona niedostępna</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>Lead</translation>
    </message>
    <message>
        <source>No data found for selected period</source>
        <translation>Brak danych za wybrany okres</translation>
    </message>
    <message>
        <source>No scout info</source>
        <translation>Brak danych Scout</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>Edytuj kontakt</translation>
    </message>
    <message>
        <source>Remove contact</source>
        <translation>Usuń kontakt</translation>
    </message>
    <message>
        <source>Delete contact?</source>
        <translation>Usunąć kontakt?</translation>
    </message>
    <message>
        <source>Link copied to clipboard</source>
        <translation>Link skopiowany do schowka</translation>
    </message>
    <message>
        <source>Contact copied to clipboard</source>
        <translation>Kontakt skopiowany do schowka</translation>
    </message>
    <message>
        <source>Transfer to</source>
        <translation>Przekaż do</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Informacje o kontakcie</translation>
    </message>
    <message>
        <source>SIP</source>
        <translation>SIP</translation>
    </message>
    <message>
        <source>EXTERNAL SIP</source>
        <translation>ZEWNĘTRZNY SIP</translation>
    </message>
    <message>
        <source>PHONE</source>
        <translation>TELEFON</translation>
    </message>
    <message>
        <source>UNKNOWN</source>
        <translation>NIEZNANY</translation>
    </message>
    <message>
        <source>Email copied to clipboard</source>
        <translation>Adres e-mail skopiowany do schowka</translation>
    </message>
    <message>
        <source>You can add up to 5 numbers to the contact</source>
        <translation>Do kontaktu można dodać maksymalnie 5 numerów</translation>
    </message>
    <message>
        <source>You can add up to 5 emails to the contact</source>
        <translation>Do kontaktu można dodać maksymalnie 5 adresów e-mail</translation>
    </message>
    <message>
        <source>You can add up to 5 messenger links to the contact</source>
        <translation>Do kontaktu można dodać maksymalnie 5 linków do komunikatorów</translation>
    </message>
    <message>
        <source>work</source>
        <translation>służbowy</translation>
    </message>
    <message>
        <source>home</source>
        <translation>domowy</translation>
    </message>
    <message>
        <source>mobile</source>
        <translation>komórkowy</translation>
    </message>
    <message>
        <source>other</source>
        <translation>inny</translation>
    </message>
    <message>
        <source>Enter phone number</source>
        <translation>Wpisz numer telefonu</translation>
    </message>
    <message>
        <source>Enter email address</source>
        <translation>Wpisz adres e-mail</translation>
    </message>
    <message>
        <source>Enter messenger data</source>
        <translation>Wpisz dane komunikatora</translation>
    </message>
    <message>
        <source>Enter name</source>
        <translation>Wpisz imię</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Imię i nazwisko</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>Zapisz kontakt</translation>
    </message>
    <message>
        <source>Add new number</source>
        <translation>Dodaj numer</translation>
    </message>
    <message>
        <source>Add new email</source>
        <translation>Dodaj e-mail</translation>
    </message>
    <message>
        <source>Add new messenger</source>
        <translation>Dodaj komunikator</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Can't be blank</source>
        <translation>Nie może być puste</translation>
    </message>
    <message>
        <source>Value is too short</source>
        <translation>Wartość jest za krótka</translation>
    </message>
    <message>
        <source>Invalid format</source>
        <translation>Nieprawidłowy format</translation>
    </message>
    <message>
        <source>Contact not found</source>
        <translation>Nie znaleziono kontaktu</translation>
    </message>
    <message>
        <source>Transfer is not possible now</source>
        <translation>Przekazanie nie jest teraz możliwe</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Teraz</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Ponów</translation>
    </message>
    <message>
        <source>Top 5 visited pages</source>
        <translation>5 najczęściej odwiedzanych stron</translation>
    </message>
    <message>
        <source>calls</source>
        <translation>połączeń</translation>
    </message>
    <message>
        <source>days</source>
        <translation>dni</translation>
    </message>
    <message>
        <source>for</source>
        <translation>za</translation>
    </message>
    <message>
        <source>to:</source>
        <translation>do:</translation>
    </message>
    <message>
        <source>Campaign</source>
        <translation>Kampania</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Referrer</source>
        <translation>Strona odsyłająca</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Źródło</translation>
    </message>
    <message>
        <source>Term</source>
        <translation>Słowo kluczowe</translation>
    </message>
    <message>
        <source>Visits</source>
        <translation>Wizyty</translation>
    </message>
    <message>
        <source>Write message</source>
        <translation>Napisz wiadomość</translation>
    </message>
    <message>
        <source>Accompanying message</source>
        <translation>Wiadomość towarzysząca</translation>
    </message>
    <message>
        <source>Accompanying_message_text</source>
        <translation>Dialog zostanie przekazany do {toManagerFio}. Dodaj wiadomość dla współpracownika:</translation>
    </message>
    <message>
        <source>Enter the text</source>
        <translation>Wpisz tekst</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Wyślij</translation>
    </message>
    <message>
        <source>Close dialog</source>
        <translation>Zamknij dialog</translation>
    </message>
    <message>
        <source>Create contact</source>
        <translation>Utwórz kontakt</translation>
    </message>
    <message>
        <source>Send SMS from number:</source>
        <translation>Wyślij SMS z numeru:</translation>
    </message>
    <message>
        <source>Are you sure you want to end the conversation?</source>
        <translation>Czy na pewno chcesz zakończyć rozmowę?</translation>
    </message>
    <message>
        <source>Send client data to CRM</source>
        <translation>Wyślij dane klienta do CRM</translation>
    </message>
    <message>
        <source>Request contact details</source>
        <translation>Poproś o dane kontaktowe</translation>
    </message>
    <message>
        <source>Request phone number</source>
        <translation>Poproś o numer telefonu</translation>
    </message>
    <message>
        <source>No more closed dialogs found</source>
        <translation>Nie znaleziono więcej zamkniętych dialogów</translation>
    </message>
    <message>
        <source>Data successfully sent</source>
        <translation>Dane zostały wysłane</translation>
    </message>
    <message>
        <source>The contact request has been successfully sent</source>
        <translation>Prośba o dane kontaktowe została wysłana</translation>
    </message>
    <message>
        <source>New requests</source>
        <translation>Nowe zapytania</translation>
    </message>
    <message>
        <source>Take a dialog</source>
        <translation>Przyjmij dialog</translation>
    </message>
    <message>
        <source>You: </source>
        <translation>Ty: </translation>
    </message>
    <message>
        <source>empty_messengers</source>
        <translation>Nie masz jeszcze otwartych dialogów</translation>
    </message>
    <message>
        <source>To get started with Vexmoor Omnichannel Messenger — activate at least one integration with the messenger in the Integrations section of Vexmoor: </source>
        <translation>Aby zacząć korzystać z Vexmoor Omnichannel Messenger — aktywuj co najmniej jedną integrację z komunikatorem w sekcji Integracje w Vexmoor: </translation>
    </message>
    <message>
        <source>support</source>
        <translation>pomocą techniczną</translation>
    </message>
    <message>
        <source>There are no numbers in the project that support sending SMS. Please activate at least 1 number in your Vexmoor account or contact the project administrator.</source>
        <translation>W projekcie nie ma numerów obsługujących wysyłanie SMS. Aktywuj co najmniej 1 numer na swoim koncie Vexmoor lub skontaktuj się z administratorem projektu.</translation>
    </message>
    <message>
        <source>There is no number to send SMS from. Please contact the project administrator.</source>
        <translation>Brak numeru, z którego można wysłać SMS. Skontaktuj się z administratorem projektu.</translation>
    </message>
    <message>
        <source>Missed call from</source>
        <translation>Nieodebrane połączenie od</translation>
    </message>
    <message>
        <source>The transfer failed: both calls go on</source>
        <translation>Przekazanie nie powiodło się: oba połączenia trwają</translation>
    </message>
    <message>
        <source>You are back to online status now</source>
        <translation>Znowu masz status „Dostępny”</translation>
    </message>
    <message>
        <source>Newer version is available</source>
        <translation>Dostępna jest nowsza wersja</translation>
    </message>
    <message>
        <source>You have a new dialog in queue</source>
        <translation>Masz nowy dialog w kolejce</translation>
    </message>
    <message>
        <source>You have a message from </source>
        <translation>Masz wiadomość od </translation>
    </message>
    <message>
        <source>Your microphone changed to</source>
        <translation>Twój mikrofon zmieniono na</translation>
    </message>
    <message>
        <source>Your audio output device changed to</source>
        <translation>Urządzenie wyjścia dźwięku zmieniono na</translation>
    </message>
    <message>
        <source>The file is too large for a ringtone (at most 10 MB)</source>
        <translation>Plik jest za duży na dzwonek (maksymalnie 10 MB)</translation>
    </message>
    <message>
        <source>The link was not dialled</source>
        <translation>Link nie został wybrany</translation>
    </message>
    <message>
        <source>It holds no phone number or SIP name to call</source>
        <translation>Nie zawiera numeru telefonu ani nazwy SIP do połączenia</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Odrzucono</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Zajęte</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nie znaleziono numeru</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Brak odpowiedzi</translation>
    </message>
    <message>
        <source>No media</source>
        <translation>Brak dźwięku</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Brak połączenia</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Połączenie nieudane</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Łączenie</translation>
    </message>
    <message>
        <source>Ringing</source>
        <translation>Dzwoni</translation>
    </message>
    <message>
        <source>Muted</source>
        <translation>Mikrofon wyciszony</translation>
    </message>
    <message>
        <source>Talking</source>
        <translation>Rozmowa</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Zakończono</translation>
    </message>
    <message>
        <source>Transfer refused</source>
        <translation>Przekazanie odrzucone</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Wylogowywanie…</translation>
    </message>
    <message>
        <source>The transfer failed: the remaining call goes on</source>
        <translation>Przekazanie nie powiodło się: pozostałe połączenie trwa</translation>
    </message>
    <message>
        <source>The transfer could not start</source>
        <translation>Nie udało się rozpocząć przekazania</translation>
    </message>
    <message>
        <source>Another transfer is still under way</source>
        <translation>Inne przekazanie jeszcze trwa</translation>
    </message>
    <message>
        <source>Transferred to</source>
        <translation>Przekazano do</translation>
    </message>
    <message>
        <source>The employee has no messenger account</source>
        <translation>Pracownik nie ma konta w komunikatorze</translation>
    </message>
    <message>
        <source>The chosen file has no usable name</source>
        <translation>Wybrany plik nie ma nazwy, której można użyć</translation>
    </message>
    <message>
        <source>The documents folder cannot be made</source>
        <translation>Nie można utworzyć folderu dokumentów</translation>
    </message>
    <message>
        <source>Transfer failed: the colleague hung up</source>
        <translation>Przekazanie nie powiodło się: współpracownik się rozłączył</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved on this computer. You will have to sign in again at the next start.</source>
        <translation>Nie udało się zapisać logowania na tym komputerze. Przy następnym uruchomieniu trzeba będzie zalogować się ponownie.</translation>
    </message>
</context>
</TS>
