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
    <message>
        <source>Connection request timeout</source>
        <translation>Минув час очікування з'єднання</translation>
    </message>
    <message>
        <source>Send timeout in connection with API server</source>
        <translation>Минув час надсилання даних на API-сервер</translation>
    </message>
    <message>
        <source>Connection receive timeout</source>
        <translation>Минув час очікування відповіді сервера</translation>
    </message>
    <message>
        <source>Invalid SSL certificate</source>
        <translation>Недійсний SSL-сертифікат</translation>
    </message>
    <message>
        <source>Request Cancelled</source>
        <translation>Запит скасовано</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Немає підключення до інтернету</translation>
    </message>
    <message>
        <source>Service unavailable</source>
        <translation>Сервіс недоступний</translation>
    </message>
    <message>
        <source>Unauthorized request error occurred</source>
        <translation>Помилка: запит не авторизовано</translation>
    </message>
    <message>
        <source>Error due to a conflict</source>
        <translation>Помилка через конфлікт</translation>
    </message>
    <message>
        <source>Too many requests</source>
        <translation>Занадто багато запитів</translation>
    </message>
    <message>
        <source>Internal Server Error</source>
        <translation>Внутрішня помилка сервера</translation>
    </message>
    <message>
        <source>Unable to process the data</source>
        <translation>Не вдалося обробити дані</translation>
    </message>
    <message>
        <source>STUN server is too short</source>
        <translation>Адреса STUN-сервера занадто коротка</translation>
    </message>
    <message>
        <source>STUN server is too long</source>
        <translation>Адреса STUN-сервера занадто довга</translation>
    </message>
    <message>
        <source>STUN server is wrong format</source>
        <translation>Неправильний формат адреси STUN-сервера</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Очікування</translation>
    </message>
    <message>
        <source>min</source>
        <translation>хв</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>с</translation>
    </message>
    <message>
        <source>Invalid sender or recipient number. Please try again or contact </source>
        <translation>Неправильний номер відправника або одержувача. Спробуйте ще раз або зверніться до </translation>
    </message>
    <message>
        <source>An error has occurred, please try again or contact </source>
        <translation>Сталася помилка. Спробуйте ще раз або зверніться до </translation>
    </message>
    <message>
        <source>The number from which an attempt was made to send SMS does not support sending SMS or has been deleted from the project. Please contact </source>
        <translation>Номер, з якого ви намагалися надіслати SMS, не підтримує надсилання SMS або видалений з проєкту. Зверніться до </translation>
    </message>
    <message>
        <source>Your user has been removed from the current project. Please contact </source>
        <translation>Вашого користувача видалено з поточного проєкту. Зверніться до </translation>
    </message>
    <message>
        <source>The limit for sending SMS messages from this number has been reached. Please contact </source>
        <translation>Досягнуто ліміту надсилання SMS-повідомлень з цього номера. Зверніться до </translation>
    </message>
    <message>
        <source>There are not enough funds on the project balance to send SMS messages. Please contact the project administrator.</source>
        <translation>На балансі проєкту недостатньо коштів для надсилання SMS-повідомлень. Зверніться до адміністратора проєкту.</translation>
    </message>
    <message>
        <source>Maximum SMS message length reached.</source>
        <translation>Досягнуто максимальної довжини SMS-повідомлення.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>У мережі</translation>
    </message>
    <message>
        <source>Do not disturb 1h</source>
        <translation>Не турбувати 1 год</translation>
    </message>
    <message>
        <source>Do not disturb all day</source>
        <translation>Не турбувати весь день</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <translation>Не турбувати</translation>
    </message>
    <message>
        <source>Less than week ago</source>
        <translation>Менше тижня тому</translation>
    </message>
    <message>
        <source>Less than day ago</source>
        <translation>Менше дня тому</translation>
    </message>
    <message>
        <source>Less than minute ago</source>
        <translation>Менше хвилини тому</translation>
    </message>
    <message>
        <source>Less than hour ago</source>
        <translation>Менше години тому</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Невідомо</translation>
    </message>
    <message>
        <source>Dear Manager</source>
        <translation>Шановний менеджере</translation>
    </message>
    <message>
        <source>You have an incoming call</source>
        <translation>У вас вхідний дзвінок</translation>
    </message>
    <message>
        <source>from</source>
        <translation>від</translation>
    </message>
    <message>
        <source>Calling</source>
        <translation>Виклик</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>Вхідний дзвінок</translation>
    </message>
    <message>
        <source>calls waiting</source>
        <translation>дзвінки в очікуванні</translation>
    </message>
    <message>
        <source>On hold</source>
        <translation>На утриманні</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Перевести</translation>
    </message>
    <message>
        <source>There is a newer version available for downloading</source>
        <translation>Доступна для завантаження нова версія</translation>
    </message>
    <message>
        <source>by link</source>
        <translation>за посиланням</translation>
    </message>
    <message>
        <source>The speakers or microphone are not detected or are not working</source>
        <translation>Динаміки або мікрофон не виявлено або вони не працюють</translation>
    </message>
    <message>
        <source>You are in Do Not Disturb mode</source>
        <translation>Ви в режимі «Не турбувати»</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Вимкнути</translation>
    </message>
    <message>
        <source>Settings saved successfully</source>
        <translation>Налаштування успішно збережено</translation>
    </message>
    <message>
        <source>Oops! Something went wrong while saving the settings</source>
        <translation>Ой! Щось пішло не так під час збереження налаштувань</translation>
    </message>
    <message>
        <source>Failed to connect to the dialog, please try again</source>
        <translation>Не вдалося підключитися до розмови, спробуйте ще раз</translation>
    </message>
    <message>
        <source>Finish the call before starting to listen to a new one</source>
        <translation>Завершіть дзвінок, перш ніж почати прослуховувати новий</translation>
    </message>
    <message>
        <source>An error occurred while changing one of the audio devices</source>
        <translation>Сталася помилка під час зміни одного з аудіопристроїв</translation>
    </message>
    <message>
        <source>We are trying to connect, please check your connection</source>
        <translation>Намагаємося підключитися, перевірте ваше з'єднання</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>Доступна нова версія</translation>
    </message>
    <message>
        <source>Update required!</source>
        <translation>Потрібне оновлення!</translation>
    </message>
    <message>
        <source>Update your application</source>
        <translation>Оновіть застосунок</translation>
    </message>
    <message>
        <source>The application is outdated. Update it to the latest version to continue using it</source>
        <translation>Застосунок застарів. Оновіть його до останньої версії, щоб продовжити роботу</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Оновити</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Пізніше</translation>
    </message>
    <message>
        <source>Closing the application will finish all ongoing calls, and you will stop receiving new calls. Are you sure?</source>
        <translation>Закриття застосунку завершить усі поточні дзвінки, і ви перестанете отримувати нові. Ви впевнені?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Так</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Ні</translation>
    </message>
    <message>
        <source>Messengers</source>
        <translation>Месенджери</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Історія дзвінків</translation>
    </message>
    <message>
        <source>Dialer</source>
        <translation>Набір номера</translation>
    </message>
    <message>
        <source>Clients on site</source>
        <translation>Клієнти на сайті</translation>
    </message>
    <message>
        <source>Contact book</source>
        <translation>Контакти</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Налаштування</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Підтримка</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Про програму</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Вийти</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Налагодження</translation>
    </message>
    <message>
        <source>New call</source>
        <translation>Новий дзвінок</translation>
    </message>
    <message>
        <source>Transfer call</source>
        <translation>Переадресувати дзвінок</translation>
    </message>
    <message>
        <source>New 
call</source>
        <translation>Новий 
дзвінок</translation>
    </message>
    <message>
        <source>Dialer call</source>
        <translation>Набір номера</translation>
    </message>
    <message>
        <source>Scout</source>
        <translation>Скаут</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Від</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Кому</translation>
    </message>
    <message>
        <source>Edit 
contact</source>
        <translation>Змінити 
контакт</translation>
    </message>
    <message>
        <source>Create 
contact</source>
        <translation>Створити 
контакт</translation>
    </message>
    <message>
        <source>Please fill phone number</source>
        <translation>Будь ласка, введіть номер телефону</translation>
    </message>
    <message>
        <source>You have reached maximum active calls</source>
        <translation>Досягнуто максимальної кількості активних дзвінків</translation>
    </message>
    <message>
        <source>Enter recipient's number</source>
        <translation>Введіть номер одержувача</translation>
    </message>
    <message>
        <source>Enter full recipient's number</source>
        <translation>Введіть повний номер одержувача</translation>
    </message>
    <message>
        <source>Type phone number</source>
        <translation>Введіть номер телефону</translation>
    </message>
    <message>
        <source>Send SMS</source>
        <translation>Надіслати SMS</translation>
    </message>
    <message>
        <source>Hangup call</source>
        <translation>Завершити дзвінок</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Увімкнути мікрофон</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Вимкнути мікрофон</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Продовжити</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Утримати</translation>
    </message>
    <message>
        <source>Pick up call</source>
        <translation>Відповісти</translation>
    </message>
    <message>
        <source>Number copied to clipboard</source>
        <translation>Номер скопійовано до буфера обміну</translation>
    </message>
    <message>
        <source>Not implement</source>
        <translation>Не реалізовано</translation>
    </message>
    <message>
        <source>Create new contact</source>
        <translation>Створити новий контакт</translation>
    </message>
    <message>
        <source>Add to existing</source>
        <translation>Додати до наявного</translation>
    </message>
    <message>
        <source>Select contact</source>
        <translation>Виберіть контакт</translation>
    </message>
    <message>
        <source>Select action</source>
        <translation>Виберіть дію</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>Номер телефону</translation>
    </message>
    <message>
        <source>Delete symbol</source>
        <translation>Видалити символ</translation>
    </message>
    <message>
        <source>Communicate with users through the channel that suits them best: by phone or in messengers. All calls and messages are routed to a single interface. Get valuable customer insights. Save about 5 hours of working time per month per manager.</source>
        <translation>Спілкуйтеся з користувачами каналом, який їм найзручніший: телефоном або в месенджерах. Усі дзвінки та повідомлення надходять до єдиного інтерфейсу. Отримуйте цінні відомості про клієнтів. Заощаджуйте близько 5 годин робочого часу на місяць на кожного менеджера.</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Ліцензії</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Умови використання</translation>
    </message>
    <message>
        <source>Leave feedback</source>
        <translation>Залишити відгук</translation>
    </message>
    <message>
        <source>Version copied to clipboard</source>
        <translation>Версію скопійовано до буфера обміну</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Налаштування застосунку</translation>
    </message>
    <message>
        <source>Notifications and sounds</source>
        <translation>Сповіщення та звуки</translation>
    </message>
    <message>
        <source>Scout settings</source>
        <translation>Налаштування Scout</translation>
    </message>
    <message>
        <source>Call history settings</source>
        <translation>Налаштування історії дзвінків</translation>
    </message>
    <message>
        <source>VoIP settings</source>
        <translation>Налаштування VoIP</translation>
    </message>
    <message>
        <source>Power Dialer settings</source>
        <translation>Налаштування Power Dialer</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Англійська</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Українська</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Болгарська</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Російська</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Польська</translation>
    </message>
    <message>
        <source>Application window settings</source>
        <translation>Налаштування вікна застосунку</translation>
    </message>
    <message>
        <source>Always on top</source>
        <translation>Завжди поверх інших вікон</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Мова</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Пристрої</translation>
    </message>
    <message>
        <source>Audio input device</source>
        <translation>Пристрій введення звуку</translation>
    </message>
    <message>
        <source>Audio output device</source>
        <translation>Пристрій виведення звуку</translation>
    </message>
    <message>
        <source>Volume settings</source>
        <translation>Налаштування гучності</translation>
    </message>
    <message>
        <source>Ringtone volume</source>
        <translation>Гучність мелодії дзвінка</translation>
    </message>
    <message>
        <source>Ringtone file</source>
        <translation>Файл мелодії дзвінка</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Вибрати файл</translation>
    </message>
    <message>
        <source>the default ringtone will be used</source>
        <translation>буде використано стандартну мелодію</translation>
    </message>
    <message>
        <source>Notifications settings</source>
        <translation>Налаштування сповіщень</translation>
    </message>
    <message>
        <source>Enable push notification</source>
        <translation>Увімкнути push-сповіщення</translation>
    </message>
    <message>
        <source>A file with this name is already in your documents folder. Replace it?</source>
        <translation>Файл із такою назвою вже є у вашій теці документів. Замінити його?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Замінити</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копіювати</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Зателефонувати</translation>
    </message>
    <message>
        <source>My calls</source>
        <translation>Мої дзвінки</translation>
    </message>
    <message>
        <source>Missed calls</source>
        <translation>Пропущені</translation>
    </message>
    <message>
        <source>This call list is empty. Make or receive first call.</source>
        <translation>Цей список дзвінків порожній. Зробіть або прийміть перший дзвінок.</translation>
    </message>
    <message>
        <source>There is no missed calls that require your attention. You’re working great.</source>
        <translation>Немає пропущених дзвінків, що потребують вашої уваги. Чудова робота.</translation>
    </message>
    <message>
        <source>ANSWERED</source>
        <translation>ВІДПОВІДЬ</translation>
    </message>
    <message>
        <source>NO ANSWER</source>
        <translation>НЕМАЄ ВІДПОВІДІ</translation>
    </message>
    <message>
        <source>BUSY</source>
        <translation>ЗАЙНЯТО</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>ПОМИЛКА</translation>
    </message>
    <message>
        <source>PROPER</source>
        <translation>ОБРОБЛЕНО</translation>
    </message>
    <message>
        <source>REPEATED</source>
        <translation>ПОВТОРНИЙ</translation>
    </message>
    <message>
        <source>Power Dialer</source>
        <translation>Автодозвон</translation>
    </message>
    <message>
        <source>Power Dialer - waiting...</source>
        <translation>Автодозвон - очікування...</translation>
    </message>
    <message>
        <source>Power Dialer - paused</source>
        <translation>Автодозвон - пауза</translation>
    </message>
    <message>
        <source>Next call in: </source>
        <translation>Наступний дзвінок через: </translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Невідома помилка</translation>
    </message>
    <message>
        <source>Start power dialer</source>
        <translation>Запустити автодозвон</translation>
    </message>
    <message>
        <source>Next call</source>
        <translation>Наступний дзвінок</translation>
    </message>
    <message>
        <source>Pause power dialer</source>
        <translation>Призупинити автодозвон</translation>
    </message>
    <message>
        <source>Apply changes now</source>
        <translation>Застосувати зміни зараз</translation>
    </message>
    <message>
        <source>Days period</source>
        <translation>Період у днях</translation>
    </message>
    <message>
        <source>Maximum number of calls per period</source>
        <translation>Максимальна кількість дзвінків за період</translation>
    </message>
    <message>
        <source>Reject incoming calls while active Power Dialer</source>
        <translation>Відхиляти вхідні дзвінки під час роботи Power Dialer</translation>
    </message>
    <message>
        <source>Timeout between calls in seconds</source>
        <translation>Пауза між дзвінками в секундах</translation>
    </message>
    <message>
        <source>Dialing duration in seconds</source>
        <translation>Тривалість набору в секундах</translation>
    </message>
    <message>
        <source>Term in days</source>
        <translation>Термін у днях</translation>
    </message>
    <message>
        <source>Sessions per period</source>
        <translation>Сесій за період</translation>
    </message>
    <message>
        <source>Information to be displayed in Vexmoor Scout</source>
        <translation>Інформація для відображення у Vexmoor Scout</translation>
    </message>
    <message>
        <source>Section "Summary"</source>
        <translation>Розділ «Зведення»</translation>
    </message>
    <message>
        <source>All sessions for period</source>
        <translation>Усі сесії за період</translation>
    </message>
    <message>
        <source>Top 5 pages for period</source>
        <translation>Топ-5 сторінок за період</translation>
    </message>
    <message>
        <source>Provide custom STUN server like stun.example.com:3478</source>
        <translation>Вкажіть свій STUN-сервер, наприклад stun.example.com:3478</translation>
    </message>
    <message>
        <source>Built-in STUN servers: %1. A server entered above is used first, with the highest priority.</source>
        <translation>Вбудовані STUN-сервери: %1. Сервер, вказаний вище, використовується першим, з найвищим пріоритетом.</translation>
    </message>
    <message>
        <source>Call control</source>
        <translation>Керування дзвінками</translation>
    </message>
    <message>
        <source>Reject incoming calls while active conversation</source>
        <translation>Відхиляти вхідні дзвінки під час розмови</translation>
    </message>
    <message>
        <source>Connection settings</source>
        <translation>Налаштування підключення</translation>
    </message>
    <message>
        <source>Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?</source>
        <translation>Застосування змін зараз перепідключить телефонну лінію і завершить усі поточні дзвінки. Продовжити?</translation>
    </message>
    <message>
        <source>Transfer dialog</source>
        <translation>Передати діалог</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Повідомлення</translation>
    </message>
    <message>
        <source>Scout
info</source>
        <translation>Інфо
Scout</translation>
    </message>
    <message>
        <source>Scout info</source>
        <translation>Інфо Scout</translation>
    </message>
    <message>
        <source>Scout is empty</source>
        <translation>Scout порожній</translation>
    </message>
    <message>
        <source>Scout is
empty</source>
        <translation>Scout
порожній</translation>
    </message>
    <message>
        <source>Create new
contact</source>
        <translation>Новий
контакт</translation>
    </message>
    <message>
        <source>Add to
existing</source>
        <translation>Додати до
існуючого</translation>
    </message>
    <message>
        <source>The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.</source>
        <translation>Список клієнтів порожній. Додайте клієнта до свого проєкту Vexmoor або зверніться до адміністратора.</translation>
    </message>
    <message>
        <source>This list of employees is empty. Add the employee to your Vexmoor project or contact the administrator.</source>
        <translation>Цей список співробітників порожній. Додайте співробітника до свого проєкту Vexmoor або зверніться до адміністратора.</translation>
    </message>
    <message>
        <source>This list of departments is empty. Add the department to your Vexmoor project or contact the administrator.</source>
        <translation>Цей список відділів порожній. Додайте відділ до свого проєкту Vexmoor або зверніться до адміністратора.</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Інфо</translation>
    </message>
    <message>
        <source>No department</source>
        <translation>Без відділу</translation>
    </message>
    <message>
        <source> (It&apos;s you)</source>
        <translation> (Це ви)</translation>
    </message>
    <message>
        <source>Ext. number</source>
        <translation>Внутр. номер</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Клієнти</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Співробітники</translation>
    </message>
    <message>
        <source>Departments</source>
        <translation>Відділи</translation>
    </message>
    <message>
        <source>Contact has no number</source>
        <translation>У контакту немає номера</translation>
    </message>
    <message>
        <source>All sessions</source>
        <translation>Усі сесії</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Контакт</translation>
    </message>
    <message>
        <source>Deal</source>
        <translation>Угода</translation>
    </message>
    <message>
        <source>Everyone is resting.</source>
        <translation>Усі відпочивають.</translation>
    </message>
    <message>
        <source>Last page not available</source>
        <translation>Остання сторінка недоступна</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>Лід</translation>
    </message>
    <message>
        <source>No data found for selected period</source>
        <translation>Немає даних за вибраний період</translation>
    </message>
    <message>
        <source>No scout info</source>
        <translation>Немає даних Scout</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>Редагувати контакт</translation>
    </message>
    <message>
        <source>Remove contact</source>
        <translation>Видалити контакт</translation>
    </message>
    <message>
        <source>Delete contact?</source>
        <translation>Видалити контакт?</translation>
    </message>
    <message>
        <source>Link copied to clipboard</source>
        <translation>Посилання скопійовано в буфер обміну</translation>
    </message>
    <message>
        <source>Contact copied to clipboard</source>
        <translation>Контакт скопійовано в буфер обміну</translation>
    </message>
    <message>
        <source>Transfer to</source>
        <translation>Переадресувати на</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Інформація про контакт</translation>
    </message>
    <message>
        <source>SIP</source>
        <translation>SIP</translation>
    </message>
    <message>
        <source>EXTERNAL SIP</source>
        <translation>ЗОВНІШНІЙ SIP</translation>
    </message>
    <message>
        <source>PHONE</source>
        <translation>ТЕЛЕФОН</translation>
    </message>
    <message>
        <source>UNKNOWN</source>
        <translation>НЕВІДОМО</translation>
    </message>
    <message>
        <source>Email copied to clipboard</source>
        <translation>Адресу ел. пошти скопійовано в буфер обміну</translation>
    </message>
    <message>
        <source>You can add up to 5 numbers to the contact</source>
        <translation>До контакту можна додати до 5 номерів</translation>
    </message>
    <message>
        <source>You can add up to 5 emails to the contact</source>
        <translation>До контакту можна додати до 5 адрес ел. пошти</translation>
    </message>
    <message>
        <source>You can add up to 5 messenger links to the contact</source>
        <translation>До контакту можна додати до 5 посилань на месенджери</translation>
    </message>
    <message>
        <source>work</source>
        <translation>робочий</translation>
    </message>
    <message>
        <source>home</source>
        <translation>домашній</translation>
    </message>
    <message>
        <source>mobile</source>
        <translation>мобільний</translation>
    </message>
    <message>
        <source>other</source>
        <translation>інший</translation>
    </message>
    <message>
        <source>Enter phone number</source>
        <translation>Введіть номер телефону</translation>
    </message>
    <message>
        <source>Enter email address</source>
        <translation>Введіть адресу ел. пошти</translation>
    </message>
    <message>
        <source>Enter messenger data</source>
        <translation>Введіть дані месенджера</translation>
    </message>
    <message>
        <source>Enter name</source>
        <translation>Введіть ім'я</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Повне ім'я</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>Зберегти контакт</translation>
    </message>
    <message>
        <source>Add new number</source>
        <translation>Додати номер</translation>
    </message>
    <message>
        <source>Add new email</source>
        <translation>Додати ел. пошту</translation>
    </message>
    <message>
        <source>Add new messenger</source>
        <translation>Додати месенджер</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>Can't be blank</source>
        <translation>Не може бути порожнім</translation>
    </message>
    <message>
        <source>Value is too short</source>
        <translation>Занадто коротке значення</translation>
    </message>
    <message>
        <source>Invalid format</source>
        <translation>Неправильний формат</translation>
    </message>
    <message>
        <source>Contact not found</source>
        <translation>Контакт не знайдено</translation>
    </message>
    <message>
        <source>Transfer is not possible now</source>
        <translation>Переадресація зараз неможлива</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Зараз</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Повторити</translation>
    </message>
    <message>
        <source>Top 5 visited pages</source>
        <translation>Топ-5 відвіданих сторінок</translation>
    </message>
    <message>
        <source>calls</source>
        <translation>дзвінків</translation>
    </message>
    <message>
        <source>days</source>
        <translation>днів</translation>
    </message>
    <message>
        <source>for</source>
        <translation>за</translation>
    </message>
    <message>
        <source>to:</source>
        <translation>кому:</translation>
    </message>
    <message>
        <source>Campaign</source>
        <translation>Кампанія</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Referrer</source>
        <translation>Реферер</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Джерело</translation>
    </message>
    <message>
        <source>Term</source>
        <translation>Ключове слово</translation>
    </message>
    <message>
        <source>Visits</source>
        <translation>Візити</translation>
    </message>
    <message>
        <source>Write message</source>
        <translation>Написати повідомлення</translation>
    </message>
    <message>
        <source>Accompanying message</source>
        <translation>Супровідне повідомлення</translation>
    </message>
    <message>
        <source>Accompanying_message_text</source>
        <translation>Діалог буде передано співробітнику {toManagerFio}. Додайте повідомлення для колеги:</translation>
    </message>
    <message>
        <source>Enter the text</source>
        <translation>Введіть текст</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Надіслати</translation>
    </message>
    <message>
        <source>Create contact</source>
        <translation>Створити контакт</translation>
    </message>
    <message>
        <source>Send SMS from number:</source>
        <translation>Надіслати SMS з номера:</translation>
    </message>
    <message>
        <source>Close dialog</source>
        <translation>Закрити діалог</translation>
    </message>
    <message>
        <source>Are you sure you want to end the conversation?</source>
        <translation>Ви впевнені, що хочете завершити розмову?</translation>
    </message>
    <message>
        <source>Send client data to CRM</source>
        <translation>Надіслати дані клієнта в CRM</translation>
    </message>
    <message>
        <source>Request contact details</source>
        <translation>Запитати контактні дані</translation>
    </message>
    <message>
        <source>Request phone number</source>
        <translation>Запитати номер телефону</translation>
    </message>
    <message>
        <source>No more closed dialogs found</source>
        <translation>Більше закритих діалогів не знайдено</translation>
    </message>
    <message>
        <source>Data successfully sent</source>
        <translation>Дані успішно надіслано</translation>
    </message>
    <message>
        <source>The contact request has been successfully sent</source>
        <translation>Запит контактних даних успішно надіслано</translation>
    </message>
    <message>
        <source>New requests</source>
        <translation>Нові запити</translation>
    </message>
    <message>
        <source>Take a dialog</source>
        <translation>Взяти діалог</translation>
    </message>
    <message>
        <source>You: </source>
        <translation>Ви: </translation>
    </message>
    <message>
        <source>empty_messengers</source>
        <translation>У вас поки немає відкритих діалогів</translation>
    </message>
    <message>
        <source>To get started with Vexmoor Omnichannel Messenger — activate at least one integration with the messenger in the Integrations section of Vexmoor: </source>
        <translation>Щоб почати роботу з Vexmoor Omnichannel Messenger — підключіть хоча б одну інтеграцію з месенджером у розділі «Інтеграції» Vexmoor: </translation>
    </message>
    <message>
        <source>support</source>
        <translation>підтримки</translation>
    </message>
    <message>
        <source>There are no numbers in the project that support sending SMS. Please activate at least 1 number in your Vexmoor account or contact the project administrator.</source>
        <translation>У проєкті немає номерів, що підтримують надсилання SMS. Будь ласка, активуйте щонайменше 1 номер у вашому акаунті Vexmoor або зверніться до адміністратора проєкту.</translation>
    </message>
    <message>
        <source>There is no number to send SMS from. Please contact the project administrator.</source>
        <translation>Немає номера, з якого можна надіслати SMS. Будь ласка, зверніться до адміністратора проєкту.</translation>
    </message>
    <message>
        <source>Missed call from</source>
        <translation>Пропущений дзвінок від</translation>
    </message>
    <message>
        <source>The transfer failed: both calls go on</source>
        <translation>Переведення не вдалося: обидва дзвінки тривають</translation>
    </message>
    <message>
        <source>You are back to online status now</source>
        <translation>Ви знову в статусі «У мережі»</translation>
    </message>
    <message>
        <source>Newer version is available</source>
        <translation>Доступна нова версія</translation>
    </message>
    <message>
        <source>You have a new dialog in queue</source>
        <translation>У черзі новий діалог</translation>
    </message>
    <message>
        <source>You have a message from </source>
        <translation>У вас повідомлення від </translation>
    </message>
    <message>
        <source>Your microphone changed to</source>
        <translation>Ваш мікрофон змінено на</translation>
    </message>
    <message>
        <source>Your audio output device changed to</source>
        <translation>Пристрій виведення звуку змінено на</translation>
    </message>
    <message>
        <source>The file is too large for a ringtone (at most 10 MB)</source>
        <translation>Файл завеликий для мелодії дзвінка (не більше 10 МБ)</translation>
    </message>
    <message>
        <source>The link was not dialled</source>
        <translation>Посилання не набрано</translation>
    </message>
    <message>
        <source>It holds no phone number or SIP name to call</source>
        <translation>У ньому немає номера телефону чи SIP-імені для дзвінка</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Відхилено</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Зайнято</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Номер не знайдено</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Немає відповіді</translation>
    </message>
    <message>
        <source>No media</source>
        <translation>Немає звуку</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Немає з’єднання</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Помилка виклику</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>З’єднання</translation>
    </message>
    <message>
        <source>Ringing</source>
        <translation>Іде виклик</translation>
    </message>
    <message>
        <source>Muted</source>
        <translation>Мікрофон вимкнено</translation>
    </message>
    <message>
        <source>Talking</source>
        <translation>Розмова</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Завершено</translation>
    </message>
    <message>
        <source>Transfer refused</source>
        <translation>Переведення відхилено</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Вихід із системи…</translation>
    </message>
    <message>
        <source>The transfer failed: the remaining call goes on</source>
        <translation>Переведення не вдалося: інший дзвінок триває</translation>
    </message>
    <message>
        <source>The transfer could not start</source>
        <translation>Не вдалося почати переведення</translation>
    </message>
    <message>
        <source>Another transfer is still under way</source>
        <translation>Інше переведення ще не завершене</translation>
    </message>
    <message>
        <source>Transferred to</source>
        <translation>Переведено на</translation>
    </message>
    <message>
        <source>The employee has no messenger account</source>
        <translation>У співробітника немає облікового запису месенджера</translation>
    </message>
    <message>
        <source>The chosen file has no usable name</source>
        <translation>Вибраний файл не має придатного імені</translation>
    </message>
    <message>
        <source>The documents folder cannot be made</source>
        <translation>Не вдається створити теку документів</translation>
    </message>
    <message>
        <source>Transfer failed: the colleague hung up</source>
        <translation>Переведення не вдалося: колега поклав слухавку</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved on this computer. You will have to sign in again at the next start.</source>
        <translation>Не вдалося зберегти вхід на цьому комп’ютері. Під час наступного запуску потрібно буде увійти знову.</translation>
    </message>
</context>
</TS>
