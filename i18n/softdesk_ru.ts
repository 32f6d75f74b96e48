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
    <message>
        <source>Connection request timeout</source>
        <translation>Истекло время ожидания подключения</translation>
    </message>
    <message>
        <source>Send timeout in connection with API server</source>
        <translation>Истекло время отправки данных на API-сервер</translation>
    </message>
    <message>
        <source>Connection receive timeout</source>
        <translation>Истекло время ожидания ответа сервера</translation>
    </message>
    <message>
        <source>Invalid SSL certificate</source>
        <translation>Недействительный SSL-сертификат</translation>
    </message>
    <message>
        <source>Request Cancelled</source>
        <translation>Запрос отменён</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Нет подключения к интернету</translation>
    </message>
    <message>
        <source>Service unavailable</source>
        <translation>Сервис недоступен</translation>
    </message>
    <message>
        <source>Unauthorized request error occurred</source>
        <translation>Ошибка: запрос не авторизован</translation>
    </message>
    <message>
        <source>Error due to a conflict</source>
        <translation>Ошибка из-за конфликта</translation>
    </message>
    <message>
        <source>Too many requests</source>
        <translation>Слишком много запросов</translation>
    </message>
    <message>
        <source>Internal Server Error</source>
        <translation>Внутренняя ошибка сервера</translation>
    </message>
    <message>
        <source>Unable to process the data</source>
        <translation>Не удалось обработать данные</translation>
    </message>
    <message>
        <source>STUN server is too short</source>
        <translation>Адрес STUN-сервера слишком короткий</translation>
    </message>
    <message>
        <source>STUN server is too long</source>
        <translation>Адрес STUN-сервера слишком длинный</translation>
    </message>
    <message>
        <source>STUN server is wrong format</source>
        <translation>Неверный формат адреса STUN-сервера</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Ожидание</translation>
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
        <translation>Неверный номер отправителя или получателя. Повторите попытку или обратитесь в </translation>
    </message>
    <message>
        <source>An error has occurred, please try again or contact </source>
        <translation>Произошла ошибка. Повторите попытку или обратитесь в </translation>
    </message>
    <message>
        <source>The number from which an attempt was made to send SMS does not support sending SMS or has been deleted from the project. Please contact </source>
        <translation>Номер, с которого вы пытались отправить SMS, не поддерживает отправку SMS или удалён из проекта. Обратитесь в </translation>
    </message>
    <message>
        <source>Your user has been removed from the current project. Please contact </source>
        <translation>Ваш пользователь удалён из текущего проекта. Обратитесь в </translation>
    </message>
    <message>
        <source>The limit for sending SMS messages from this number has been reached. Please contact </source>
        <translation>Достигнут лимит отправки SMS-сообщений с этого номера. Обратитесь в </translation>
    </message>
    <message>
        <source>There are not enough funds on the project balance to send SMS messages. Please contact the project administrator.</source>
        <translation>На балансе проекта недостаточно средств для отправки SMS-сообщений. Обратитесь к администратору проекта.</translation>
    </message>
    <message>
        <source>Maximum SMS message length reached.</source>
        <translation>Достигнута максимальная длина SMS-сообщения.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>Do not disturb 1h</source>
        <translation>Не беспокоить 1 ч</translation>
    </message>
    <message>
        <source>Do not disturb all day</source>
        <translation>Не беспокоить весь день</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <translation>Не беспокоить</translation>
    </message>
    <message>
        <source>Less than week ago</source>
        <translation>Меньше недели назад</translation>
    </message>
    <message>
        <source>Less than day ago</source>
        <translation>Меньше дня назад</translation>
    </message>
    <message>
        <source>Less than minute ago</source>
        <translation>Меньше минуты назад</translation>
    </message>
    <message>
        <source>Less than hour ago</source>
        <translation>Меньше часа назад</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Dear Manager</source>
        <translation>Уважаемый менеджер</translation>
    </message>
    <message>
        <source>You have an incoming call</source>
        <translation>У вас входящий звонок</translation>
    </message>
    <message>
        <source>from</source>
        <translation>от</translation>
    </message>
    <message>
        <source>Calling</source>
        <translation>Вызов</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>Входящий звонок</translation>
    </message>
    <message>
        <source>calls waiting</source>
        <translation>звонка в ожидании</translation>
    </message>
    <message>
        <source>On hold</source>
        <translation>На удержании</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Перевести</translation>
    </message>
    <message>
        <source>There is a newer version available for downloading</source>
        <translation>Доступна для загрузки новая версия</translation>
    </message>
    <message>
        <source>by link</source>
        <translation>по ссылке</translation>
    </message>
    <message>
        <source>The speakers or microphone are not detected or are not working</source>
        <translation>Динамики или микрофон не обнаружены или не работают</translation>
    </message>
    <message>
        <source>You are in Do Not Disturb mode</source>
        <translation>Вы в режиме «Не беспокоить»</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>Settings saved successfully</source>
        <translation>Настройки успешно сохранены</translation>
    </message>
    <message>
        <source>Oops! Something went wrong while saving the settings</source>
        <translation>Ой! Что-то пошло не так при сохранении настроек</translation>
    </message>
    <message>
        <source>Failed to connect to the dialog, please try again</source>
        <translation>Не удалось подключиться к разговору, попробуйте ещё раз</translation>
    </message>
    <message>
        <source>Finish the call before starting to listen to a new one</source>
        <translation>Завершите звонок, прежде чем начать прослушивать новый</translation>
    </message>
    <message>
        <source>An error occurred while changing one of the audio devices</source>
        <translation>Произошла ошибка при смене одного из аудиоустройств</translation>
    </message>
    <message>
        <source>We are trying to connect, please check your connection</source>
        <translation>Пытаемся подключиться, проверьте ваше соединение</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>Доступна новая версия</translation>
    </message>
    <message>
        <source>Update required!</source>
        <translation>Требуется обновление!</translation>
    </message>
    <message>
        <source>Update your application</source>
        <translation>Обновите приложение</translation>
    </message>
    <message>
        <source>The application is outdated. Update it to the latest version to continue using it</source>
        <translation>Приложение устарело. Обновите его до последней версии, чтобы продолжить работу</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Позже</translation>
    </message>
    <message>
        <source>Closing the application will finish all ongoing calls, and you will stop receiving new calls. Are you sure?</source>
        <translation>Закрытие приложения завершит все текущие звонки, и вы перестанете получать новые. Вы уверены?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Messengers</source>
        <translation>Мессенджеры</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>История звонков</translation>
    </message>
    <message>
        <source>Dialer</source>
        <translation>Набор номера</translation>
    </message>
    <message>
        <source>Clients on site</source>
        <translation>Клиенты на сайте</translation>
    </message>
    <message>
        <source>Contact book</source>
        <translation>Контакты</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Поддержка</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Отладка</translation>
    </message>
    <message>
        <source>New call</source>
        <translation>Новый звонок</translation>
    </message>
    <message>
        <source>Transfer call</source>
        <translation>Перевести звонок</translation>
    </message>
    <message>
        <source>New 
call</source>
        <translation>Новый 
звонок</translation>
    </message>
    <message>
        <source>Dialer call</source>
        <translation>Набор номера</translation>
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
        <translation>Кому</translation>
    </message>
    <message>
        <source>Edit 
contact</source>
        <translation>Изменить 
контакт</translation>
    </message>
    <message>
        <source>Create 
contact</source>
        <translation>Создать 
контакт</translation>
    </message>
    <message>
        <source>Please fill phone number</source>
        <translation>Пожалуйста, введите номер телефона</translation>
    </message>
    <message>
        <source>You have reached maximum active calls</source>
        <translation>Достигнуто максимальное число активных звонков</translation>
    </message>
    <message>
        <source>Enter recipient's number</source>
        <translation>Введите номер получателя</translation>
    </message>
    <message>
        <source>Enter full recipient's number</source>
        <translation>Введите полный номер получателя</translation>
    </message>
    <message>
        <source>Type phone number</source>
        <translation>Введите номер телефона</translation>
    </message>
    <message>
        <source>Send SMS</source>
        <translation>Отправить SMS</translation>
    </message>
    <message>
        <source>Hangup call</source>
        <translation>Завершить звонок</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Включить микрофон</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Выключить микрофон</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Продолжить</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Удержать</translation>
    </message>
    <message>
        <source>Pick up call</source>
        <translation>Ответить</translation>
    </message>
    <message>
        <source>Number copied to clipboard</source>
        <translation>Номер скопирован в буфер обмена</translation>
    </message>
    <message>
        <source>Not implement</source>
        <translation>Не реализовано</translation>
    </message>
    <message>
        <source>Create new contact</source>
        <translation>Создать новый контакт</translation>
    </message>
    <message>
        <source>Add to existing</source>
        <translation>Добавить к существующему</translation>
    </message>
    <message>
        <source>Select contact</source>
        <translation>Выберите контакт</translation>
    </message>
    <message>
        <source>Select action</source>
        <translation>Выберите действие</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>Номер телефона</translation>
    </message>
    <message>
        <source>Delete symbol</source>
        <translation>Удалить символ</translation>
    </message>
    <message>
        <source>Communicate with users through the channel that suits them best: by phone or in messengers. All calls and messages are routed to a single interface. Get valuable customer insights. Save about 5 hours of working time per month per manager.</source>
        <translation>Общайтесь с пользователями по каналу, который им удобнее всего: по телефону или в мессенджерах. Все звонки и сообщения поступают в единый интерфейс. Получайте ценные сведения о клиентах. Экономьте около 5 часов рабочего времени в месяц на каждого менеджера.</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Лицензии</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Условия использования</translation>
    </message>
    <message>
        <source>Leave feedback</source>
        <translation>Оставить отзыв</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Настройки приложения</translation>
    </message>
    <message>
        <source>Notifications and sounds</source>
        <translation>Уведомления и звуки</translation>
    </message>
    <message>
        <source>Scout settings</source>
        <translation>Настройки Scout</translation>
    </message>
    <message>
        <source>Call history settings</source>
        <translation>Настройки истории звонков</translation>
    </message>
    <message>
        <source>VoIP settings</source>
        <translation>Настройки VoIP</translation>
    </message>
    <message>
        <source>Power Dialer settings</source>
        <translation>Настройки Power Dialer</translation>
    </message>
    <message>
        <source>Version copied to clipboard</source>
        <translation>Версия скопирована в буфер обмена</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Украинский</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Болгарский</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Польский</translation>
    </message>
    <message>
        <source>Application window settings</source>
        <translation>Настройки окна приложения</translation>
    </message>
    <message>
        <source>Always on top</source>
        <translation>Всегда поверх других окон</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Устройства</translation>
    </message>
    <message>
        <source>Audio input device</source>
        <translation>Устройство ввода звука</translation>
    </message>
    <message>
        <source>Audio output device</source>
        <translation>Устройство вывода звука</translation>
    </message>
    <message>
        <source>Volume settings</source>
        <translation>Настройки громкости</translation>
    </message>
    <message>
        <source>Ringtone volume</source>
        <translation>Громкость мелодии звонка</translation>
    </message>
    <message>
        <source>Ringtone file</source>
        <translation>Файл мелодии звонка</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Выбрать файл</translation>
    </message>
    <message>
        <source>the default ringtone will be used</source>
        <translation>будет использована стандартная мелодия</translation>
    </message>
    <message>
        <source>Notifications settings</source>
        <translation>Настройки уведомлений</translation>
    </message>
    <message>
        <source>Enable push notification</source>
        <translation>Включить push-уведомления</translation>
    </message>
    <message>
        <source>A file with this name is already in your documents folder. Replace it?</source>
        <translation>Файл с таким именем уже есть в вашей папке документов. Заменить его?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Позвонить</translation>
    </message>
    <message>
        <source>My calls</source>
        <translation>Мои звонки</translation>
    </message>
    <message>
        <source>Missed calls</source>
        <translation>Пропущенные</translation>
    </message>
    <message>
        <source>This call list is empty. Make or receive first call.</source>
        <translation>Этот список звонков пуст. Сделайте или примите первый звонок.</translation>
    </message>
    <message>
        <source>There is no missed calls that require your attention. You’re working great.</source>
        <translation>Нет пропущенных звонков, требующих вашего внимания. Отличная работа.</translation>
    </message>
    <message>
        <source>ANSWERED</source>
        <translation>ОТВЕЧЕН</translation>
    </message>
    <message>
        <source>NO ANSWER</source>
        <translation>НЕТ ОТВЕТА</translation>
    </message>
    <message>
        <source>BUSY</source>
        <translation>ЗАНЯТО</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>ОШИБКА</translation>
    </message>
    <message>
        <source>PROPER</source>
        <translation>ОБРАБОТАН</translation>
    </message>
    <message>
        <source>REPEATED</source>
        <translation>ПОВТОРНЫЙ</translation>
    </message>
    <message>
        <source>Power Dialer</source>
        <translation>Автодозвон</translation>
    </message>
    <message>
        <source>Power Dialer - waiting...</source>
        <translation>Автодозвон - ожидание...</translation>
    </message>
    <message>
        <source>Power Dialer - paused</source>
        <translation>Автодозвон - пауза</translation>
    </message>
    <message>
        <source>Next call in: </source>
        <translation>Следующий звонок через: </translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>Start power dialer</source>
        <translation>Запустить автодозвон</translation>
    </message>
    <message>
        <source>Next call</source>
        <translation>Следующий звонок</translation>
    </message>
    <message>
        <source>Pause power dialer</source>
        <translation>Приостановить автодозвон</translation>
    </message>
    <message>
        <source>Apply changes now</source>
        <translation>Применить изменения сейчас</translation>
    </message>
    <message>
        <source>Days period</source>
        <translation>Период в днях</translation>
    </message>
    <message>
        <source>Maximum number of calls per period</source>
        <translation>Максимальное число звонков за период</translation>
    </message>
    <message>
        <source>Reject incoming calls while active Power Dialer</source>
        <translation>Отклонять входящие звонки во время работы Power Dialer</translation>
    </message>
    <message>
        <source>Timeout between calls in seconds</source>
        <translation>Пауза между звонками в секундах</translation>
    </message>
    <message>
        <source>Dialing duration in seconds</source>
        <translation>Длительность набора в секундах</translation>
    </message>
    <message>
        <source>Term in days</source>
        <translation>Срок в днях</translation>
    </message>
    <message>
        <source>Sessions per period</source>
        <translation>Сессий за период</translation>
    </message>
    <message>
        <source>Information to be displayed in Vexmoor Scout</source>
        <translation>Информация для отображения в Vexmoor Scout</translation>
    </message>
    <message>
        <source>Section "Summary"</source>
        <translation>Раздел «Сводка»</translation>
    </message>
    <message>
        <source>All sessions for period</source>
        <translation>Все сессии за период</translation>
    </message>
    <message>
        <source>Top 5 pages for period</source>
        <translation>Топ-5 страниц за период</translation>
    </message>
    <message>
        <source>Provide custom STUN server like stun.example.com:3478</source>
        <translation>Укажите свой STUN-сервер, например stun.example.com:3478</translation>
    </message>
    <message>
        <source>Built-in STUN servers: %1. A server entered above is used first, with the highest priority.</source>
        <translation>Встроенные STUN-серверы: %1. Сервер, указанный выше, используется первым, с наивысшим приоритетом.</translation>
    </message>
    <message>
        <source>Call control</source>
        <translation>Управление звонками</translation>
    </message>
    <message>
        <source>Reject incoming calls while active conversation</source>
        <translation>Отклонять входящие звонки во время разговора</translation>
    </message>
    <message>
        <source>Connection settings</source>
        <translation>Настройки подключения</translation>
    </message>
    <message>
        <source>Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?</source>
        <translation>Применение изменений сейчас переподключит телефонную линию и завершит все текущие звонки. Продолжить?</translation>
    </message>
    <message>
        <source>Transfer dialog</source>
        <translation>Передать диалог</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Сообщение</translation>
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
        <translation>Scout пуст</translation>
    </message>
    <message>
        <source>Scout is
empty</source>
        <translation>Scout
пуст</translation>
    </message>
    <message>
        <source>Create new
contact</source>
        <translation>Новый
контакт</translation>
    </message>
    <message>
        <source>Add to
existing</source>
        <translation>Добавить к
существующему</translation>
    </message>
    <message>
        <source>The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.</source>
        <translation>Список клиентов пуст. Добавьте клиента в свой проект Vexmoor или обратитесь к администратору.</translation>
    </message>
    <message>
        <source>This list of employees is empty. Add the employee to your Vexmoor project or contact the administrator.</source>
        <translation>Этот список сотрудников пуст. Добавьте сотрудника в свой проект Vexmoor или обратитесь к администратору.</translation>
    </message>
    <message>
        <source>This list of departments is empty. Add the department to your Vexmoor project or contact the administrator.</source>
        <translation>Этот список отделов пуст. Добавьте отдел в свой проект Vexmoor или обратитесь к администратору.</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Инфо</translation>
    </message>
    <message>
        <source>No department</source>
        <translation>Без отдела</translation>
    </message>
    <message>
        <source> (It&apos;s you)</source>
        <translation> (Это вы)</translation>
    </message>
    <message>
        <source>Ext. number</source>
        <translation>Внутр. номер</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Клиенты</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Сотрудники</translation>
    </message>
    <message>
        <source>Departments</source>
        <translation>Отделы</translation>
    </message>
    <message>
        <source>Contact has no number</source>
        <translation>У контакта нет номера</translation>
    </message>
    <message>
        <source>All sessions</source>
        <translation>Все сессии</translation>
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
        <translation>Все отдыхают.</translation>
    </message>
    <message>
        <source>Last page not available</source>
        <translation>Последняя страница недоступна</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>Лид</translation>
    </message>
    <message>
        <source>No data found for selected period</source>
        <translation>Нет данных за выбранный период</translation>
    </message>
    <message>
        <source>No scout info</source>
        <translation>Нет данных Scout</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>Редактировать контакт</translation>
    </message>
    <message>
        <source>Remove contact</source>
        <translation>Удалить контакт</translation>
    </message>
    <message>
        <source>Delete contact?</source>
        <translation>Удалить контакт?</translation>
    </message>
    <message>
        <source>Link copied to clipboard</source>
        <translation>Ссылка скопирована в буфер обмена</translation>
    </message>
    <message>
        <source>Contact copied to clipboard</source>
        <translation>Контакт скопирован в буфер обмена</translation>
    </message>
    <message>
        <source>Transfer to</source>
        <translation>Перевести на</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Информация о контакте</translation>
    </message>
    <message>
        <source>SIP</source>
        <translation>SIP</translation>
    </message>
    <message>
        <source>EXTERNAL SIP</source>
        <translation>ВНЕШНИЙ SIP</translation>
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
        <translation>Адрес эл. почты скопирован в буфер обмена</translation>
    </message>
    <message>
        <source>You can add up to 5 numbers to the contact</source>
        <translation>К контакту можно добавить до 5 номеров</translation>
    </message>
    <message>
        <source>You can add up to 5 emails to the contact</source>
        <translation>К контакту можно добавить до 5 адресов эл. почты</translation>
    </message>
    <message>
        <source>You can add up to 5 messenger links to the contact</source>
        <translation>К контакту можно добавить до 5 ссылок на мессенджеры</translation>
    </message>
    <message>
        <source>work</source>
        <translation>рабочий</translation>
    </message>
    <message>
        <source>home</source>
        <translation>домашний</translation>
    </message>
    <message>
        <source>mobile</source>
        <translation>мобильный</translation>
    </message>
    <message>
        <source>other</source>
        <translation>другой</translation>
    </message>
    <message>
        <source>Enter phone number</source>
        <translation>Введите номер телефона</translation>
    </message>
    <message>
        <source>Enter email address</source>
        <translation>Введите адрес эл. почты</translation>
    </message>
    <message>
        <source>Enter messenger data</source>
        <translation>Введите данные мессенджера</translation>
    </message>
    <message>
        <source>Enter name</source>
        <translation>Введите имя</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Полное имя</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>Сохранить контакт</translation>
    </message>
    <message>
        <source>Add new number</source>
        <translation>Добавить номер</translation>
    </message>
    <message>
        <source>Add new email</source>
        <translation>Добавить эл. почту</translation>
    </message>
    <message>
        <source>Add new messenger</source>
        <translation>Добавить мессенджер</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Can't be blank</source>
        <translation>Не может быть пустым</translation>
    </message>
    <message>
        <source>Value is too short</source>
        <translation>Слишком короткое значение</translation>
    </message>
    <message>
        <source>Invalid format</source>
        <translation>Неверный формат</translation>
    </message>
    <message>
        <source>Contact not found</source>
        <translation>Контакт не найден</translation>
    </message>
    <message>
        <source>Transfer is not possible now</source>
        <translation>Перевод сейчас невозможен</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Сейчас</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>Top 5 visited pages</source>
        <translation>Топ-5 посещённых страниц</translation>
    </message>
    <message>
        <source>calls</source>
        <translation>звонков</translation>
    </message>
    <message>
        <source>days</source>
        <translation>дней</translation>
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
        <translation>Кампания</translation>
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
        <translation>Источник</translation>
    </message>
    <message>
        <source>Term</source>
        <translation>Ключевое слово</translation>
    </message>
    <message>
        <source>Visits</source>
        <translation>Визиты</translation>
    </message>
    <message>
        <source>Write message</source>
        <translation>Написать сообщение</translation>
    </message>
    <message>
        <source>Accompanying message</source>
        <translation>Сопроводительное сообщение</translation>
    </message>
    <message>
        <source>Accompanying_message_text</source>
        <translation>Диалог будет передан сотруднику {toManagerFio}. Добавьте сообщение для коллеги:</translation>
    </message>
    <message>
        <source>Enter the text</source>
        <translation>Введите текст</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <source>Create contact</source>
        <translation>Создать контакт</translation>
    </message>
    <message>
        <source>Send SMS from number:</source>
        <translation>Отправить SMS с номера:</translation>
    </message>
    <message>
        <source>Close dialog</source>
        <translation>Закрыть диалог</translation>
    </message>
    <message>
        <source>Are you sure you want to end the conversation?</source>
        <translation>Вы уверены, что хотите завершить разговор?</translation>
    </message>
    <message>
        <source>Send client data to CRM</source>
        <translation>Отправить данные клиента в CRM</translation>
    </message>
    <message>
        <source>Request contact details</source>
        <translation>Запросить контактные данные</translation>
    </message>
    <message>
        <source>Request phone number</source>
        <translation>Запросить номер телефона</translation>
    </message>
    <message>
        <source>No more closed dialogs found</source>
        <translation>Больше закрытых диалогов не найдено</translation>
    </message>
    <message>
        <source>Data successfully sent</source>
        <translation>Данные успешно отправлены</translation>
    </message>
    <message>
        <source>The contact request has been successfully sent</source>
        <translation>Запрос контактных данных успешно отправлен</translation>
    </message>
    <message>
        <source>New requests</source>
        <translation>Новые запросы</translation>
    </message>
    <message>
        <source>Take a dialog</source>
        <translation>Взять диалог</translation>
    </message>
    <message>
        <source>You: </source>
        <translation>Вы: </translation>
    </message>
    <message>
        <source>empty_messengers</source>
        <translation>У вас пока нет открытых диалогов</translation>
    </message>
    <message>
        <source>To get started with Vexmoor Omnichannel Messenger — activate at least one integration with the messenger in the Integrations section of Vexmoor: </source>
        <translation>Чтобы начать работу с Vexmoor Omnichannel Messenger — подключите хотя бы одну интеграцию с мессенджером в разделе «Интеграции» Vexmoor: </translation>
    </message>
    <message>
        <source>support</source>
        <translation>поддержку</translation>
    </message>
    <message>
        <source>There are no numbers in the project that support sending SMS. Please activate at least 1 number in your Vexmoor account or contact the project administrator.</source>
        <translation>В проекте нет номеров, поддерживающих отправку SMS. Пожалуйста, активируйте хотя бы 1 номер в вашем аккаунте Vexmoor или обратитесь к администратору проекта.</translation>
    </message>
    <message>
        <source>There is no number to send SMS from. Please contact the project administrator.</source>
        <translation>Нет номера, с которого можно отправить SMS. Пожалуйста, обратитесь к администратору проекта.</translation>
    </message>
    <message>
        <source>Missed call from</source>
        <translation>Пропущенный звонок от</translation>
    </message>
    <message>
        <source>The transfer failed: both calls go on</source>
        <translation>Перевод не удался: оба звонка продолжаются</translation>
    </message>
    <message>
        <source>You are back to online status now</source>
        <translation>Вы снова в статусе «В сети»</translation>
    </message>
    <message>
        <source>Newer version is available</source>
        <translation>Доступна новая версия</translation>
    </message>
    <message>
        <source>You have a new dialog in queue</source>
        <translation>В очереди новый диалог</translation>
    </message>
    <message>
        <source>You have a message from </source>
        <translation>У вас сообщение от </translation>
    </message>
    <message>
        <source>Your microphone changed to</source>
        <translation>Ваш микрофон изменён на</translation>
    </message>
    <message>
        <source>Your audio output device changed to</source>
        <translation>Устройство вывода звука изменено на</translation>
    </message>
    <message>
        <source>The file is too large for a ringtone (at most 10 MB)</source>
        <translation>Файл слишком большой для мелодии звонка (не более 10 МБ)</translation>
    </message>
    <message>
        <source>The link was not dialled</source>
        <translation>Ссылка не набрана</translation>
    </message>
    <message>
        <source>It holds no phone number or SIP name to call</source>
        <translation>В ней нет номера телефона или SIP-имени для звонка</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Отклонён</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Занято</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Номер не найден</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Нет ответа</translation>
    </message>
    <message>
        <source>No media</source>
        <translation>Нет звука</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Нет соединения</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Ошибка вызова</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Соединение</translation>
    </message>
    <message>
        <source>Ringing</source>
        <translation>Идёт вызов</translation>
    </message>
    <message>
        <source>Muted</source>
        <translation>Микрофон выключен</translation>
    </message>
    <message>
        <source>Talking</source>
        <translation>Разговор</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Завершён</translation>
    </message>
    <message>
        <source>Transfer refused</source>
        <translation>Перевод отклонён</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Выход из системы…</translation>
    </message>
    <message>
        <source>The transfer failed: the remaining call goes on</source>
        <translation>Перевод не удался: оставшийся звонок продолжается</translation>
    </message>
    <message>
        <source>The transfer could not start</source>
        <translation>Не удалось начать перевод</translation>
    </message>
    <message>
        <source>Another transfer is still under way</source>
        <translation>Другой перевод ещё не завершён</translation>
    </message>
    <message>
        <source>Transferred to</source>
        <translation>Переведён на</translation>
    </message>
    <message>
        <source>The employee has no messenger account</source>
        <translation>У сотрудника нет учётной записи мессенджера</translation>
    </message>
    <message>
        <source>The chosen file has no usable name</source>
        <translation>У выбранного файла нет подходящего имени</translation>
    </message>
    <message>
        <source>The documents folder cannot be made</source>
        <translation>Не удаётся создать папку документов</translation>
    </message>
    <message>
        <source>Transfer failed: the colleague hung up</source>
        <translation>Перевод не удался: коллега положил трубку</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved on this computer. You will have to sign in again at the next start.</source>
        <translation>Не удалось сохранить вход на этом компьютере. При следующем запуске нужно будет войти снова.</translation>
    </message>
</context>
</TS>
