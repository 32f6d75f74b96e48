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
    <message>
        <source>Connection request timeout</source>
        <translation>Времето за свързване изтече</translation>
    </message>
    <message>
        <source>Send timeout in connection with API server</source>
        <translation>Времето за изпращане на данни към API сървъра изтече</translation>
    </message>
    <message>
        <source>Connection receive timeout</source>
        <translation>Времето за изчакване на отговор от сървъра изтече</translation>
    </message>
    <message>
        <source>Invalid SSL certificate</source>
        <translation>Невалиден SSL сертификат</translation>
    </message>
    <message>
        <source>Request Cancelled</source>
        <translation>Заявката е отменена</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Няма връзка с интернет</translation>
    </message>
    <message>
        <source>Service unavailable</source>
        <translation>Услугата е недостъпна</translation>
    </message>
    <message>
        <source>Unauthorized request error occurred</source>
        <translation>Грешка: неоторизирана заявка</translation>
    </message>
    <message>
        <source>Error due to a conflict</source>
        <translation>Грешка поради конфликт</translation>
    </message>
    <message>
        <source>Too many requests</source>
        <translation>Твърде много заявки</translation>
    </message>
    <message>
        <source>Internal Server Error</source>
        <translation>Вътрешна грешка на сървъра</translation>
    </message>
    <message>
        <source>Unable to process the data</source>
        <translation>Данните не могат да бъдат обработени</translation>
    </message>
    <message>
        <source>STUN server is too short</source>
        <translation>Адресът на STUN сървъра е твърде кратък</translation>
    </message>
    <message>
        <source>STUN server is too long</source>
        <translation>Адресът на STUN сървъра е твърде дълъг</translation>
    </message>
    <message>
        <source>STUN server is wrong format</source>
        <translation>Адресът на STUN сървъра е в грешен формат</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Изчакване</translation>
    </message>
    <message>
        <source>min</source>
        <translation>мин</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>сек</translation>
    </message>
    <message>
        <source>Invalid sender or recipient number. Please try again or contact </source>
        <translation>Невалиден номер на подателя или получателя. Опитайте отново или се свържете с </translation>
    </message>
    <message>
        <source>An error has occurred, please try again or contact </source>
        <translation>Възникна грешка. Опитайте отново или се свържете с </translation>
    </message>
    <message>
        <source>The number from which an attempt was made to send SMS does not support sending SMS or has been deleted from the project. Please contact </source>
        <translation>Номерът, от който опитахте да изпратите SMS, не поддържа изпращане на SMS или е изтрит от проекта. Свържете се с </translation>
    </message>
    <message>
        <source>Your user has been removed from the current project. Please contact </source>
        <translation>Вашият потребител е премахнат от текущия проект. Свържете се с </translation>
    </message>
    <message>
        <source>The limit for sending SMS messages from this number has been reached. Please contact </source>
        <translation>Достигнат е лимитът за изпращане на SMS съобщения от този номер. Свържете се с </translation>
    </message>
    <message>
        <source>There are not enough funds on the project balance to send SMS messages. Please contact the project administrator.</source>
        <translation>В баланса на проекта няма достатъчно средства за изпращане на SMS съобщения. Свържете се с администратора на проекта.</translation>
    </message>
    <message>
        <source>Maximum SMS message length reached.</source>
        <translation>Достигната е максималната дължина на SMS съобщението.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>На линия</translation>
    </message>
    <message>
        <source>Do not disturb 1h</source>
        <translation>Не безпокойте 1 ч</translation>
    </message>
    <message>
        <source>Do not disturb all day</source>
        <translation>Не безпокойте цял ден</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <translation>Не безпокойте</translation>
    </message>
    <message>
        <source>Less than week ago</source>
        <translation>Преди по-малко от седмица</translation>
    </message>
    <message>
        <source>Less than day ago</source>
        <translation>Преди по-малко от ден</translation>
    </message>
    <message>
        <source>Less than minute ago</source>
        <translation>Преди по-малко от минута</translation>
    </message>
    <message>
        <source>Less than hour ago</source>
        <translation>Преди по-малко от час</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Dear Manager</source>
        <translation>Уважаеми мениджър</translation>
    </message>
    <message>
        <source>You have an incoming call</source>
        <translation>Имате входящо обаждане</translation>
    </message>
    <message>
        <source>from</source>
        <translation>от</translation>
    </message>
    <message>
        <source>Calling</source>
        <translation>Обаждане</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>Входящо обаждане</translation>
    </message>
    <message>
        <source>calls waiting</source>
        <translation>чакащи обаждания</translation>
    </message>
    <message>
        <source>On hold</source>
        <translation>Задържан</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Прехвърли</translation>
    </message>
    <message>
        <source>There is a newer version available for downloading</source>
        <translation>Налична е нова версия за изтегляне</translation>
    </message>
    <message>
        <source>by link</source>
        <translation>от връзката</translation>
    </message>
    <message>
        <source>The speakers or microphone are not detected or are not working</source>
        <translation>Високоговорителите или микрофонът не са открити или не работят</translation>
    </message>
    <message>
        <source>You are in Do Not Disturb mode</source>
        <translation>Вие сте в режим „Не безпокойте“</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Изключи</translation>
    </message>
    <message>
        <source>Settings saved successfully</source>
        <translation>Настройките са запазени успешно</translation>
    </message>
    <message>
        <source>Oops! Something went wrong while saving the settings</source>
        <translation>Опа! Нещо се обърка при запазването на настройките</translation>
    </message>
    <message>
        <source>Failed to connect to the dialog, please try again</source>
        <translation>Неуспешно свързване с разговора, опитайте отново</translation>
    </message>
    <message>
        <source>Finish the call before starting to listen to a new one</source>
        <translation>Приключете разговора, преди да започнете да слушате нов</translation>
    </message>
    <message>
        <source>An error occurred while changing one of the audio devices</source>
        <translation>Възникна грешка при смяната на едно от аудио устройствата</translation>
    </message>
    <message>
        <source>We are trying to connect, please check your connection</source>
        <translation>Опитваме се да се свържем, проверете връзката си</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>Налична е нова версия</translation>
    </message>
    <message>
        <source>Update required!</source>
        <translation>Необходима е актуализация!</translation>
    </message>
    <message>
        <source>Update your application</source>
        <translation>Актуализирайте приложението</translation>
    </message>
    <message>
        <source>The application is outdated. Update it to the latest version to continue using it</source>
        <translation>Приложението е остаряло. Актуализирайте го до последната версия, за да продължите да го използвате</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Актуализирай</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>По-късно</translation>
    </message>
    <message>
        <source>Closing the application will finish all ongoing calls, and you will stop receiving new calls. Are you sure?</source>
        <translation>Затварянето на приложението ще прекрати всички текущи разговори и няма да получавате нови. Сигурни ли сте?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Не</translation>
    </message>
    <message>
        <source>Messengers</source>
        <translation>Месинджъри</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>История на обажданията</translation>
    </message>
    <message>
        <source>Dialer</source>
        <translation>Набиране</translation>
    </message>
    <message>
        <source>Clients on site</source>
        <translation>Клиенти на сайта</translation>
    </message>
    <message>
        <source>Contact book</source>
        <translation>Контакти</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Поддръжка</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Относно</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Изход</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Отстраняване на грешки</translation>
    </message>
    <message>
        <source>New call</source>
        <translation>Ново обаждане</translation>
    </message>
    <message>
        <source>Transfer call</source>
        <translation>Прехвърли разговора</translation>
    </message>
    <message>
        <source>New 
call</source>
        <translation>Ново 
обаждане</translation>
    </message>
    <message>
        <source>Dialer call</source>
        <translation>Набиране</translation>
    </message>
    <message>
        <source>Scout</source>
        <translation>Скаут</translation>
    </message>
    <message>
        <source>From</source>
        <translation>От</translation>
    </message>
    <message>
        <source>To</source>
        <translation>До</translation>
    </message>
    <message>
        <source>Edit 
contact</source>
        <translation>Редактирай 
контакт</translation>
    </message>
    <message>
        <source>Create 
contact</source>
        <translation>Създай 
контакт</translation>
    </message>
    <message>
        <source>Please fill phone number</source>
        <translation>Моля, въведете телефонен номер</translation>
    </message>
    <message>
        <source>You have reached maximum active calls</source>
        <translation>Достигнахте максималния брой активни обаждания</translation>
    </message>
    <message>
        <source>Enter recipient's number</source>
        <translation>Въведете номера на получателя</translation>
    </message>
    <message>
        <source>Enter full recipient's number</source>
        <translation>Въведете пълния номер на получателя</translation>
    </message>
    <message>
        <source>Type phone number</source>
        <translation>Въведете телефонен номер</translation>
    </message>
    <message>
        <source>Send SMS</source>
        <translation>Изпрати SMS</translation>
    </message>
    <message>
        <source>Hangup call</source>
        <translation>Затвори разговора</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Включи микрофона</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Изключи микрофона</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Продължи</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Задръж</translation>
    </message>
    <message>
        <source>Pick up call</source>
        <translation>Вдигни</translation>
    </message>
    <message>
        <source>Number copied to clipboard</source>
        <translation>Номерът е копиран в клипборда</translation>
    </message>
    <message>
        <source>Not implement</source>
        <translation>Не е реализирано</translation>
    </message>
    <message>
        <source>Create new contact</source>
        <translation>Създаване на нов контакт</translation>
    </message>
    <message>
        <source>Add to existing</source>
        <translation>Добавяне към съществуващ</translation>
    </message>
    <message>
        <source>Select contact</source>
        <translation>Изберете контакт</translation>
    </message>
    <message>
        <source>Select action</source>
        <translation>Изберете действие</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>Телефонен номер</translation>
    </message>
    <message>
        <source>Delete symbol</source>
        <translation>Изтрий символ</translation>
    </message>
    <message>
        <source>Communicate with users through the channel that suits them best: by phone or in messengers. All calls and messages are routed to a single interface. Get valuable customer insights. Save about 5 hours of working time per month per manager.</source>
        <translation>Общувайте с потребителите по канала, който им е най-удобен: по телефона или в месинджъри. Всички обаждания и съобщения постъпват в един интерфейс. Получавайте ценна информация за клиентите. Спестявайте около 5 часа работно време на месец за всеки мениджър.</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Лицензи</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Условия за ползване</translation>
    </message>
    <message>
        <source>Leave feedback</source>
        <translation>Оставете отзив</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Настройки на приложението</translation>
    </message>
    <message>
        <source>Notifications and sounds</source>
        <translation>Известия и звуци</translation>
    </message>
    <message>
        <source>Scout settings</source>
        <translation>Настройки на Scout</translation>
    </message>
    <message>
        <source>Call history settings</source>
        <translation>Настройки на историята на обажданията</translation>
    </message>
    <message>
        <source>VoIP settings</source>
        <translation>Настройки на VoIP</translation>
    </message>
    <message>
        <source>Power Dialer settings</source>
        <translation>Настройки на Power Dialer</translation>
    </message>
    <message>
        <source>Version copied to clipboard</source>
        <translation>Версията е копирана в клипборда</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английски</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Украински</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Български</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Руски</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Полски</translation>
    </message>
    <message>
        <source>Application window settings</source>
        <translation>Настройки на прозореца на приложението</translation>
    </message>
    <message>
        <source>Always on top</source>
        <translation>Винаги отгоре</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Език</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Устройства</translation>
    </message>
    <message>
        <source>Audio input device</source>
        <translation>Устройство за аудиовход</translation>
    </message>
    <message>
        <source>Audio output device</source>
        <translation>Устройство за аудиоизход</translation>
    </message>
    <message>
        <source>Volume settings</source>
        <translation>Настройки на силата на звука</translation>
    </message>
    <message>
        <source>Ringtone volume</source>
        <translation>Сила на звука на мелодията</translation>
    </message>
    <message>
        <source>Ringtone file</source>
        <translation>Файл на мелодията</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Избор на файл</translation>
    </message>
    <message>
        <source>the default ringtone will be used</source>
        <translation>ще се използва мелодията по подразбиране</translation>
    </message>
    <message>
        <source>Notifications settings</source>
        <translation>Настройки на известията</translation>
    </message>
    <message>
        <source>Enable push notification</source>
        <translation>Включване на push известия</translation>
    </message>
    <message>
        <source>A file with this name is already in your documents folder. Replace it?</source>
        <translation>Файл с това име вече има в папката ви с документи. Да бъде ли заменен?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Замяна</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отказ</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копирай</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Обади се</translation>
    </message>
    <message>
        <source>My calls</source>
        <translation>Моите обаждания</translation>
    </message>
    <message>
        <source>Missed calls</source>
        <translation>Пропуснати</translation>
    </message>
    <message>
        <source>This call list is empty. Make or receive first call.</source>
        <translation>Този списък с обаждания е празен. Направете или приемете първото обаждане.</translation>
    </message>
    <message>
        <source>There is no missed calls that require your attention. You’re working great.</source>
        <translation>Няма пропуснати обаждания, които изискват вниманието ви. Справяте се чудесно.</translation>
    </message>
    <message>
        <source>ANSWERED</source>
        <translation>ОТГОВОРЕНО</translation>
    </message>
    <message>
        <source>NO ANSWER</source>
        <translation>НЯМА ОТГОВОР</translation>
    </message>
    <message>
        <source>BUSY</source>
        <translation>ЗАЕТО</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>НЕУСПЕШНО</translation>
    </message>
    <message>
        <source>PROPER</source>
        <translation>ОБРАБОТЕНО</translation>
    </message>
    <message>
        <source>REPEATED</source>
        <translation>ПОВТОРНО</translation>
    </message>
    <message>
        <source>Power Dialer</source>
        <translation>Автоматично набиране</translation>
    </message>
    <message>
        <source>Power Dialer - waiting...</source>
        <translation>Автоматично набиране - изчакване...</translation>
    </message>
    <message>
        <source>Power Dialer - paused</source>
        <translation>Автоматично набиране - пауза</translation>
    </message>
    <message>
        <source>Next call in: </source>
        <translation>Следващо обаждане след: </translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестна грешка</translation>
    </message>
    <message>
        <source>Start power dialer</source>
        <translation>Стартирай автоматичното набиране</translation>
    </message>
    <message>
        <source>Next call</source>
        <translation>Следващо обаждане</translation>
    </message>
    <message>
        <source>Pause power dialer</source>
        <translation>Пауза на автоматичното набиране</translation>
    </message>
    <message>
        <source>Apply changes now</source>
        <translation>Приложи промените сега</translation>
    </message>
    <message>
        <source>Days period</source>
        <translation>Период в дни</translation>
    </message>
    <message>
        <source>Maximum number of calls per period</source>
        <translation>Максимален брой обаждания за период</translation>
    </message>
    <message>
        <source>Reject incoming calls while active Power Dialer</source>
        <translation>Отхвърляй входящите обаждания, докато Power Dialer работи</translation>
    </message>
    <message>
        <source>Timeout between calls in seconds</source>
        <translation>Пауза между обажданията в секунди</translation>
    </message>
    <message>
        <source>Dialing duration in seconds</source>
        <translation>Продължителност на набирането в секунди</translation>
    </message>
    <message>
        <source>Term in days</source>
        <translation>Срок в дни</translation>
    </message>
    <message>
        <source>Sessions per period</source>
        <translation>Сесии за период</translation>
    </message>
    <message>
        <source>Information to be displayed in Vexmoor Scout</source>
        <translation>Информация за показване във Vexmoor Scout</translation>
    </message>
    <message>
        <source>Section "Summary"</source>
        <translation>Раздел „Обобщение“</translation>
    </message>
    <message>
        <source>All sessions for period</source>
        <translation>Всички сесии за периода</translation>
    </message>
    <message>
        <source>Top 5 pages for period</source>
        <translation>Топ 5 страници за периода</translation>
    </message>
    <message>
        <source>Provide custom STUN server like stun.example.com:3478</source>
        <translation>Въведете собствен STUN сървър, например stun.example.com:3478</translation>
    </message>
    <message>
        <source>Built-in STUN servers: %1. A server entered above is used first, with the highest priority.</source>
        <translation>Вградени STUN сървъри: %1. Сървърът, въведен по-горе, се използва пръв, с най-висок приоритет.</translation>
    </message>
    <message>
        <source>Call control</source>
        <translation>Управление на обажданията</translation>
    </message>
    <message>
        <source>Reject incoming calls while active conversation</source>
        <translation>Отхвърляй входящите обаждания по време на разговор</translation>
    </message>
    <message>
        <source>Connection settings</source>
        <translation>Настройки на връзката</translation>
    </message>
    <message>
        <source>Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?</source>
        <translation>Прилагането на промените сега ще свърже отново телефонната линия и ще прекрати всички текущи обаждания. Продължаване?</translation>
    </message>
    <message>
        <source>Transfer dialog</source>
        <translation>Прехвърли диалог</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Съобщение</translation>
    </message>
    <message>
        <source>Scout
info</source>
        <translation>Инфо
Scout</translation>
    </message>
    <message>
        <source>Scout info</source>
        <translation>Инфо Scout</translation>
    </message>
    <message>
        <source>Scout is empty</source>
        <translation>Scout е празен</translation>
    </message>
    <message>
        <source>Scout is
empty</source>
        <translation>Scout
е празен</translation>
    </message>
    <message>
        <source>Create new
contact</source>
        <translation>Нов
контакт</translation>
    </message>
    <message>
        <source>Add to
existing</source>
        <translation>Добави към
съществуващ</translation>
    </message>
    <message>
        <source>The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.</source>
        <translation>Списъкът с клиенти е празен. Добавете клиента към своя проект във Vexmoor или се свържете с администратора.</translation>
    </message>
    <message>
        <source>This list of employees is empty. Add the employee to your Vexmoor project or contact the administrator.</source>
        <translation>Този списък със служители е празен. Добавете служителя към своя проект във Vexmoor или се свържете с администратора.</translation>
    </message>
    <message>
        <source>This list of departments is empty. Add the department to your Vexmoor project or contact the administrator.</source>
        <translation>Този списък с отдели е празен. Добавете отдела към своя проект във Vexmoor или се свържете с администратора.</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Инфо</translation>
    </message>
    <message>
        <source>No department</source>
        <translation>Без отдел</translation>
    </message>
    <message>
        <source> (It&apos;s you)</source>
        <translation> (Това сте вие)</translation>
    </message>
    <message>
        <source>Ext. number</source>
        <translation>Вътр. номер</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Клиенти</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Служители</translation>
    </message>
    <message>
        <source>Departments</source>
        <translation>Отдели</translation>
    </message>
    <message>
        <source>Contact has no number</source>
        <translation>Контактът няма номер</translation>
    </message>
    <message>
        <source>All sessions</source>
        <translation>Всички сесии</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Контакт</translation>
    </message>
    <message>
        <source>Deal</source>
        <translation>Сделка</translation>
    </message>
    <message>
        <source>Everyone is resting.</source>
        <translation>Всички почиват.</translation>
    </message>
    <message>
        <source>Last page not available</source>
        <translation>Последната страница не е налична</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>Лийд</translation>
    </message>
    <message>
        <source>No data found for selected period</source>
        <translation>Няма данни за избрания период</translation>
    </message>
    <message>
        <source>No scout info</source>
        <translation>Няма данни от Scout</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>Редактиране на контакт</translation>
    </message>
    <message>
        <source>Remove contact</source>
        <translation>Премахване на контакт</translation>
    </message>
    <message>
        <source>Delete contact?</source>
        <translation>Да се изтрие ли контактът?</translation>
    </message>
    <message>
        <source>Link copied to clipboard</source>
        <translation>Връзката е копирана в клипборда</translation>
    </message>
    <message>
        <source>Contact copied to clipboard</source>
        <translation>Контактът е копиран в клипборда</translation>
    </message>
    <message>
        <source>Transfer to</source>
        <translation>Прехвърляне към</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Информация за контакта</translation>
    </message>
    <message>
        <source>SIP</source>
        <translation>SIP</translation>
    </message>
    <message>
        <source>EXTERNAL SIP</source>
        <translation>ВЪНШЕН SIP</translation>
    </message>
    <message>
        <source>PHONE</source>
        <translation>ТЕЛЕФОН</translation>
    </message>
    <message>
        <source>UNKNOWN</source>
        <translation>НЕИЗВЕСТНО</translation>
    </message>
    <message>
        <source>Email copied to clipboard</source>
        <translation>Имейлът е копиран в клипборда</translation>
    </message>
    <message>
        <source>You can add up to 5 numbers to the contact</source>
        <translation>Към контакта могат да се добавят до 5 номера</translation>
    </message>
    <message>
        <source>You can add up to 5 emails to the contact</source>
        <translation>Към контакта могат да се добавят до 5 имейла</translation>
    </message>
    <message>
        <source>You can add up to 5 messenger links to the contact</source>
        <translation>Към контакта могат да се добавят до 5 връзки към месинджъри</translation>
    </message>
    <message>
        <source>work</source>
        <translation>служебен</translation>
    </message>
    <message>
        <source>home</source>
        <translation>домашен</translation>
    </message>
    <message>
        <source>mobile</source>
        <translation>мобилен</translation>
    </message>
    <message>
        <source>other</source>
        <translation>друг</translation>
    </message>
    <message>
        <source>Enter phone number</source>
        <translation>Въведете телефонен номер</translation>
    </message>
    <message>
        <source>Enter email address</source>
        <translation>Въведете имейл адрес</translation>
    </message>
    <message>
        <source>Enter messenger data</source>
        <translation>Въведете данни за месинджър</translation>
    </message>
    <message>
        <source>Enter name</source>
        <translation>Въведете име</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Пълно име</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>Запазване на контакта</translation>
    </message>
    <message>
        <source>Add new number</source>
        <translation>Добавяне на номер</translation>
    </message>
    <message>
        <source>Add new email</source>
        <translation>Добавяне на имейл</translation>
    </message>
    <message>
        <source>Add new messenger</source>
        <translation>Добавяне на месинджър</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Изтриване</translation>
    </message>
    <message>
        <source>Can't be blank</source>
        <translation>Не може да е празно</translation>
    </message>
    <message>
        <source>Value is too short</source>
        <translation>Стойността е твърде кратка</translation>
    </message>
    <message>
        <source>Invalid format</source>
        <translation>Невалиден формат</translation>
    </message>
    <message>
        <source>Contact not found</source>
        <translation>Контактът не е намерен</translation>
    </message>
    <message>
        <source>Transfer is not possible now</source>
        <translation>Прехвърлянето сега не е възможно</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Сега</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Опитай отново</translation>
    </message>
    <message>
        <source>Top 5 visited pages</source>
        <translation>Топ 5 посетени страници</translation>
    </message>
    <message>
        <source>calls</source>
        <translation>обаждания</translation>
    </message>
    <message>
        <source>days</source>
        <translation>дни</translation>
    </message>
    <message>
        <source>for</source>
        <translation>за</translation>
    </message>
    <message>
        <source>to:</source>
        <translation>до:</translation>
    </message>
    <message>
        <source>Campaign</source>
        <translation>Кампания</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Referrer</source>
        <translation>Препращащ сайт</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Източник</translation>
    </message>
    <message>
        <source>Term</source>
        <translation>Ключова дума</translation>
    </message>
    <message>
        <source>Visits</source>
        <translation>Посещения</translation>
    </message>
    <message>
        <source>Write message</source>
        <translation>Напишете съобщение</translation>
    </message>
    <message>
        <source>Accompanying message</source>
        <translation>Придружаващо съобщение</translation>
    </message>
    <message>
        <source>Accompanying_message_text</source>
        <translation>Диалогът ще бъде предаден на {toManagerFio}. Добавете съобщение за колегата:</translation>
    </message>
    <message>
        <source>Enter the text</source>
        <translation>Въведете текста</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Изпрати</translation>
    </message>
    <message>
        <source>Create contact</source>
        <translation>Създай контакт</translation>
    </message>
    <message>
        <source>Send SMS from number:</source>
        <translation>Изпрати SMS от номер:</translation>
    </message>
    <message>
        <source>Close dialog</source>
        <translation>Затвори диалога</translation>
    </message>
    <message>
        <source>Are you sure you want to end the conversation?</source>
        <translation>Сигурни ли сте, че искате да приключите разговора?</translation>
    </message>
    <message>
        <source>Send client data to CRM</source>
        <translation>Изпрати данните на клиента в CRM</translation>
    </message>
    <message>
        <source>Request contact details</source>
        <translation>Поискай данни за контакт</translation>
    </message>
    <message>
        <source>Request phone number</source>
        <translation>Поискай телефонен номер</translation>
    </message>
    <message>
        <source>No more closed dialogs found</source>
        <translation>Няма повече затворени диалози</translation>
    </message>
    <message>
        <source>Data successfully sent</source>
        <translation>Данните са изпратени успешно</translation>
    </message>
    <message>
        <source>The contact request has been successfully sent</source>
        <translation>Заявката за данни за контакт е изпратена успешно</translation>
    </message>
    <message>
        <source>New requests</source>
        <translation>Нови заявки</translation>
    </message>
    <message>
        <source>Take a dialog</source>
        <translation>Поеми диалог</translation>
    </message>
    <message>
        <source>You: </source>
        <translation>Вие: </translation>
    </message>
    <message>
        <source>empty_messengers</source>
        <translation>Все още нямате отворени диалози</translation>
    </message>
    <message>
        <source>To get started with Vexmoor Omnichannel Messenger — activate at least one integration with the messenger in the Integrations section of Vexmoor: </source>
        <translation>За да започнете работа с Vexmoor Omnichannel Messenger — активирайте поне една интеграция с месинджър в раздел „Интеграции“ на Vexmoor: </translation>
    </message>
    <message>
        <source>support</source>
        <translation>поддръжката</translation>
    </message>
    <message>
        <source>There are no numbers in the project that support sending SMS. Please activate at least 1 number in your Vexmoor account or contact the project administrator.</source>
        <translation>В проекта няма номера, които поддържат изпращане на SMS. Моля, активирайте поне 1 номер във вашия акаунт във Vexmoor или се свържете с администратора на проекта.</translation>
    </message>
    <message>
        <source>There is no number to send SMS from. Please contact the project administrator.</source>
        <translation>Няма номер, от който да се изпрати SMS. Моля, свържете се с администратора на проекта.</translation>
    </message>
    <message>
        <source>Missed call from</source>
        <translation>Пропуснато обаждане от</translation>
    </message>
    <message>
        <source>The transfer failed: both calls go on</source>
        <translation>Прехвърлянето не бе успешно: и двата разговора продължават</translation>
    </message>
    <message>
        <source>You are back to online status now</source>
        <translation>Отново сте със статус „На линия“</translation>
    </message>
    <message>
        <source>Newer version is available</source>
        <translation>Налична е нова версия</translation>
    </message>
    <message>
        <source>You have a new dialog in queue</source>
        <translation>Имате нов диалог в опашката</translation>
    </message>
    <message>
        <source>You have a message from </source>
        <translation>Имате съобщение от </translation>
    </message>
    <message>
        <source>Your microphone changed to</source>
        <translation>Микрофонът ви е сменен на</translation>
    </message>
    <message>
        <source>Your audio output device changed to</source>
        <translation>Устройството за изход на звука е сменено на</translation>
    </message>
    <message>
        <source>The file is too large for a ringtone (at most 10 MB)</source>
        <translation>Файлът е твърде голям за мелодия на звънене (най-много 10 MB)</translation>
    </message>
    <message>
        <source>The link was not dialled</source>
        <translation>Връзката не е набрана</translation>
    </message>
    <message>
        <source>It holds no phone number or SIP name to call</source>
        <translation>В нея няма телефонен номер или SIP име за обаждане</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Отказан</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Заето</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Номерът не е намерен</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Няма отговор</translation>
    </message>
    <message>
        <source>No media</source>
        <translation>Няма звук</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Няма връзка</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Неуспешно обаждане</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Свързване</translation>
    </message>
    <message>
        <source>Ringing</source>
        <translation>Звъни</translation>
    </message>
    <message>
        <source>Muted</source>
        <translation>Микрофонът е изключен</translation>
    </message>
    <message>
        <source>Talking</source>
        <translation>Разговор</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Приключен</translation>
    </message>
    <message>
        <source>Transfer refused</source>
        <translation>Прехвърлянето е отказано</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Излизане от профила…</translation>
    </message>
    <message>
        <source>The transfer failed: the remaining call goes on</source>
        <translation>Прехвърлянето не бе успешно: оставащият разговор продължава</translation>
    </message>
    <message>
        <source>The transfer could not start</source>
        <translation>Прехвърлянето не можа да започне</translation>
    </message>
    <message>
        <source>Another transfer is still under way</source>
        <translation>Друго прехвърляне още не е завършило</translation>
    </message>
    <message>
        <source>Transferred to</source>
        <translation>Прехвърлен към</translation>
    </message>
    <message>
        <source>The employee has no messenger account</source>
        <translation>Служителят няма профил в месинджъра</translation>
    </message>
    <message>
        <source>The chosen file has no usable name</source>
        <translation>Избраният файл няма използваемо име</translation>
    </message>
    <message>
        <source>The documents folder cannot be made</source>
        <translation>Папката с документи не може да бъде създадена</translation>
    </message>
    <message>
        <source>Transfer failed: the colleague hung up</source>
        <translation>Прехвърлянето не успя: колегата затвори</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved on this computer. You will have to sign in again at the next start.</source>
        <translation>Влизането не можа да бъде запазено на този компютър. При следващото стартиране ще трябва да влезете отново.</translation>
    </message>
</context>
</TS>
