/*
 * Builds the page for audio devices, ringtone and message notifications, and keeps it in step with
 * two blocs. Device choices go to the shell's core bloc, whose state also supplies the device
 * lists; the other controls send events to the page's own bloc. onState redraws everything from
 * both states. Choosing a file makes a round trip: the upload event may bring back a state with a
 * replace request, which opens a question, and a yes sends the upload again. Serial numbers in the
 * state keep one message or question from appearing twice.
 */
#include "bloc/settings/view/notifications_and_sounds_settings_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/core/core_bloc.h"
#include "bloc/settings/view/settings_widget.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// One set of options for all pages, created on first use. It is handed to a page's controller
// while the page is constructed, so it has to be set before then.
NotificationsAndSoundsSettingsOptions& pageOptions() {
    static NotificationsAndSoundsSettingsOptions options;
    return options;
}

// Starts empty, and an empty chooser means the system dialog; chooseFile makes that choice at the
// time of the click.
NotificationsAndSoundsSettingsView::FileChooser& fileChooser() {
    static NotificationsAndSoundsSettingsView::FileChooser chooser;
    return chooser;
}

// The system's file-open dialog for one audio file, opened without
// blocking the event loop.
void systemFileChooser(QWidget* parent, std::function<void(QStringList)> done) {
    // WA_DeleteOnClose lets the dialog delete itself, so nobody keeps the pointer. Both
    // connections use the dialog as their context and end with it.
    auto* dialog = new QFileDialog(
        parent, trKey("Choose file"), QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
        QStringLiteral("Audio (*.mp3 *.wav *.ogg *.oga *.flac *.m4a *.aac *.opus)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The two handlers share this flag through the pointer they copy, which also keeps it alive
    // after this function has returned. It makes sure that `done` is not called with an empty list
    // after files were already given.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done, answered](const QStringList& files) {
        *answered = true;
        done(files);
    });
    // Cancelling is an answer too: `done` gets an empty list, so the caller hears back either way.
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, answered] {
        if (*answered) return;
        *answered = true;
        done({});
    });
    // open returns at once; the answer arrives later through the handlers above.
    dialog->open();
}

// Cuts by character count and then adds three dots, so a cut text is three longer than `length`:
// "ringtone.mp3" with 5 becomes "ringt...". A text of exactly `length` stays whole, and a length
// of zero or less turns the cutting off.
QString ellipsis(const QString& text, int length) {
    if (length <= 0 || text.size() <= length) return text;
    return text.left(length) + QStringLiteral("...");
}

// The layout is always a QVBoxLayout. The constructor below relies on that when it casts a
// section's layout to add a row.
QWidget* section(QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return w;
}

QComboBox* deviceBox() {
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("SettingsDeviceBox"));
    box->setCursor(Qt::PointingHandCursor);
    // The width hint comes from the minimum length of 12 characters, not from the longest entry,
    // so a long device name cannot widen the page. The box still grows with the space it is given.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followDisplay(box, [box] { box->setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
    return box;
}

// The devices of a list, the shown one selected; "Unknown" and disabled
// without a list.
void fillDevices(QComboBox* box, const std::optional<QList<AudioDevice>>& devices,
                 const std::optional<AudioDevice>& selected) {
    // Clearing and refilling move the current index; the blocker keeps the box from reporting
    // those moves as changes.
    const QSignalBlocker blocker(box);
    box->clear();
    // No list differs from an empty one: an empty list leaves the box enabled but without entries.
    if (!devices) {
        box->addItem(trKey("Unknown"));
        box->setCurrentIndex(0);
        box->setEnabled(false);
        return;
    }
    box->setEnabled(true);
    // Stays -1 when no device is selected or the selected one is not in the list, and the box then
    // shows no entry. If two entries equal the selected device, the later one is shown.
    int current = -1;
    for (int i = 0; i < devices->size(); ++i) {
        box->addItem(devices->at(i).label);
        if (selected && devices->at(i) == *selected) current = i;
    }
    box->setCurrentIndex(current);
}

}  // namespace

// Replaces the shared options. Call it before making a page, as the controller receives them in
// the page's constructor.
void NotificationsAndSoundsSettingsView::setOptions(NotificationsAndSoundsSettingsOptions options) {
    pageOptions() = std::move(options);
}

// Takes effect at the next click on the file button, even on a page that is already open. Passing
// an empty function brings back the system dialog.
void NotificationsAndSoundsSettingsView::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

SettingsPageRoute NotificationsAndSoundsSettingsView::route(CorePageContext shell,
                                                            ReturnButtonHandler returnButtonHandler) {
    // Captures copies and builds the page when called, so a route can be kept without creating any
    // widget or controller.
    return {QString::fromUtf8(kRouteName), [shell, returnButtonHandler] {
                return new NotificationsAndSoundsSettingsView(shell, returnButtonHandler);
            }};
}

// The controller is made first, from the shell's settings and core bloc, so that the connections
// and the first onState below find it ready.
NotificationsAndSoundsSettingsView::NotificationsAndSoundsSettingsView(
    CorePageContext shell, ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : QWidget(parent),
      _shell(shell),
      _bloc(std::make_unique<NotificationsAndSoundsSettingsBloc>(shell.settings, shell.core, pageOptions())) {
    setObjectName(QString::fromUtf8(kRouteName));

    // Devices.
    QWidget* devices = section();
    devices->setObjectName(QStringLiteral("NotificationsDevicesSection"));
    devices->layout()->addWidget(
        settingsSectionTitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Devices"))));
    devices->layout()->addWidget(
        settingsSubtitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Audio input device"))));
    _input = deviceBox();
    _input->setObjectName(QStringLiteral("NotificationsAudioInput"));
    devices->layout()->addWidget(_input);
    devices->layout()->addWidget(
        settingsSubtitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Audio output device"))));
    _output = deviceBox();
    _output->setObjectName(QStringLiteral("NotificationsAudioOutput"));
    devices->layout()->addWidget(_output);
    // `activated` is sent for the user's own choice, not when fillDevices sets the index, so
    // redrawing cannot send a device change. The index is looked up in the core's present list,
    // which may differ from the one the box was filled with; hence the range check.
    connect(_input, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!_shell.core || _shell.core->isClosed()) return;
        const auto& list = _shell.core->state().listAudioInputDevices;
        if (list && index >= 0 && index < list->size())
            _shell.core->add(CoreUpdateAudioInputEvent{list->at(index)});
    });
    // Works as for the input box, with the output list and its own event.
    connect(_output, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!_shell.core || _shell.core->isClosed()) return;
        const auto& list = _shell.core->state().listAudioOutputDevices;
        if (list && index >= 0 && index < list->size())
            _shell.core->add(CoreUpdateAudioOutputEvent{list->at(index)});
    });

    // Volume and the ring-tone file.
    QWidget* volume = section();
    volume->setObjectName(QStringLiteral("NotificationsVolumeSection"));
    volume->layout()->addWidget(
        settingsSectionTitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Volume settings"))));
    volume->layout()->addWidget(
        settingsSubtitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Ringtone volume"))));
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    auto* bell = new SvgPicture(QStringLiteral("assets/images/icons_settings/notification.svg"), 24, 24,
                                PictureFit::contain, styles::kText);
    _volume = new QSlider(Qt::Horizontal);
    _volume->setObjectName(QStringLiteral("NotificationsRingtoneVolume"));
    _volume->setRange(0, 100);
    _volume->setSingleStep(10);
    _volume->setPageStep(10);
    _volume->setTickInterval(10);
    _volume->setTickPosition(QSlider::TicksBelow);
    _volume->setCursor(Qt::PointingHandCursor);
    _volumeText = new QLabel;
    _volumeText->setObjectName(QStringLiteral("NotificationsRingtoneVolumeText"));
    _volumeText->setTextFormat(Qt::PlainText);
    // Reserves the width of four digits, more than the longest value, 100, so the slider keeps its
    // length as the number changes from 90 to 100.
    _volumeText->setMinimumWidth(QFontMetrics(_volumeText->font()).horizontalAdvance(QStringLiteral("1000")));
    sliderRow->addWidget(bell);
    sliderRow->addWidget(_volume, 1);
    sliderRow->addWidget(_volumeText);
    // QLayout has no addLayout, so the layout is cast to the QVBoxLayout that section() gave it.
    static_cast<QVBoxLayout*>(volume->layout())->addLayout(sliderRow);
    // Rounds to the nearest ten: 44 becomes 49 / 10 * 10 = 40, 47 becomes 52 / 10 * 10 = 50, and
    // 97 becomes 100. When the value is off a step, setValue calls this handler again with the
    // rounded one, and that inner call sends the event. The outer call must return, or the same
    // change would be sent twice.
    connect(_volume, &QSlider::valueChanged, this, [this](int value) {
        // Kept to the ten steps, whatever the pointer's position.
        const int stepped = qBound(0, (value + 5) / 10 * 10, 100);
        if (stepped != value) {
            _volume->setValue(stepped);
            return;
        }
        // onState is moving the slider, so the value came from the bloc and must not go back to it
        // as a new change.
        if (_syncing) return;
        _bloc->add(ChangeRingtoneVolumeLevelEvent{double(stepped)});
    });
    // Sent once at the end of a drag, not at each step passed on the way. Steps made with the
    // keyboard or the wheel change the volume without it.
    connect(_volume, &QSlider::sliderReleased, this, [this] { _bloc->add(PlayRingtoneEvent{}); });

    volume->layout()->addWidget(
        settingsSubtitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Ringtone file"))));
    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    _chooseFile = new QPushButton;
    _chooseFile->setObjectName(QStringLiteral("NotificationsChooseFile"));
    _chooseFile->setCursor(Qt::PointingHandCursor);
    connect(_chooseFile, &QPushButton::clicked, this, [this] { chooseFile(); });
    _fileName = new QLabel;
    _fileName->setObjectName(QStringLiteral("NotificationsRingtoneFileName"));
    _fileName->setTextFormat(Qt::PlainText);
    _useDefault = new QToolButton;
    _useDefault->setObjectName(QStringLiteral("NotificationsUseDefaultRingtone"));
    _useDefault->setAutoRaise(true);
    _useDefault->setIcon(kitIcon(QStringLiteral("close"), styles::kGrey, 18));
    _useDefault->setIconSize({18, 18});
    _useDefault->setCursor(Qt::PointingHandCursor);
    // The name and this button's visibility are not touched here; they follow when the bloc's new
    // state reaches onState.
    connect(_useDefault, &QToolButton::clicked, this, [this] { _bloc->add(UseDefaultRingtoneEvent{}); });
    fileRow->addWidget(_chooseFile);
    fileRow->addWidget(_fileName, 1);
    fileRow->addWidget(_useDefault);
    static_cast<QVBoxLayout*>(volume->layout())->addLayout(fileRow);

    // Notifications.
    QWidget* notifications = section();
    notifications->setObjectName(QStringLiteral("NotificationsMessengersSection"));
    notifications->layout()->addWidget(
        settingsSectionTitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Notifications settings"))));
    notifications->layout()->addWidget(
        settingsSubtitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Messengers"))));
    _push = new SettingsCheckRow(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Enable push notification")));
    _push->setObjectName(QStringLiteral("NotificationsPushNotifications"));
    notifications->layout()->addWidget(_push);
    connect(_push, &SettingsCheckRow::changedByUser, this,
            [this](bool value) { _bloc->add(ChangeMessengerPushNotificationEvent{value}); });

    // The page takes the sections in the order shown. They had no parent until now.
    _page = new SettingsPage({devices, volume, notifications}, std::move(returnButtonHandler),
                             QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Notifications and sounds")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // Sets again what depends on the font size or the language. onState belongs here as well,
    // because it translates the "Unknown" entry and shortens the file name to the current length.
    followDisplay(this, [this] {
        const QFont font = styles::font("Open Sans", styles::getFontSizeMedium());
        _chooseFile->setFont(font);
        _fileName->setFont(font);
        _volumeText->setFont(font);
        _chooseFile->setText(trKey("Choose file") + QStringLiteral(" ..."));
        _useDefault->setToolTip(trKey("the default ringtone will be used"));
        onState();
    });
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { onState(); });
    // Draws the starting state, which no stateChanged signal announces to this page.
    onState();
}

NotificationsAndSoundsSettingsView::~NotificationsAndSoundsSettingsView() {
    log.d("NotificationsAndSoundsSettingsView:destructor");
    // Closing is started as a task, since a destructor has no way to wait for it.
    if (_bloc && !_bloc->isClosed())
        startTask(_bloc->close(), QStringLiteral("NotificationsAndSoundsSettingsView:destructor"));
}

// Fills both boxes from the core's state. Without a core bloc they show "Unknown" and are
// disabled, just as when the core has no list yet.
void NotificationsAndSoundsSettingsView::showDevices() {
    if (!_shell.core) {
        fillDevices(_input, std::nullopt, std::nullopt);
        fillDevices(_output, std::nullopt, std::nullopt);
        return;
    }
    const CoreState& core = _shell.core->state();
    fillDevices(_input, core.listAudioInputDevices, core.selectedAudioInput);
    fillDevices(_output, core.listAudioOutputDevices, core.selectedAudioOutput);
}

// Redraws the whole page from the current states, so it can be called at any time and as often as
// needed. Messages and questions are the exception: their serials let them through once.
void NotificationsAndSoundsSettingsView::onState() {
    if (!_bloc) return;
    const NotificationsAndSoundsSettingsState& s = _bloc->state();
    showDevices();
    // setValue calls the valueChanged handler before it returns, so the flag has to be up around
    // it. With the slider on 30 and a state of 40, the handler sees 40, finds the flag and sends
    // nothing.
    _syncing = true;
    // While the user holds the handle, a state arriving from an earlier step must not pull it
    // back.
    if (!_volume->isSliderDown()) _volume->setValue(qRound(s.ringtoneVolumeLevel));
    _syncing = false;
    _volumeText->setText(QString::number(qRound(s.ringtoneVolumeLevel)));
    _fileName->setText(ellipsis(s.ringtoneFileName, styles::getEllipsisLengthFile()));
    // The label may be cut, so the tool tip carries the full name.
    setPlainToolTip(_fileName, s.ringtoneFileName);
    // With the default ringtone in use there is nothing to go back to, so the button is hidden.
    _useDefault->setVisible(s.ringtoneFileName !=
                            QString::fromUtf8(NotificationsAndSoundsSettingsBloc::kDefaultRingtone));
    _push->setValue(s.isMessengerPushNotificationEnabled);
    // The serial tells a new error from an old one still in the state: the same text with a new
    // serial is shown again, while a redraw for another reason shows nothing.
    if (!s.errorMessage.isEmpty() && s.errorSerial != _shownErrorSerial) {
        _shownErrorSerial = s.errorSerial;
        SnackBarAlert::show(this, s.errorMessage);
    }
    if (!s.replaceRequest.isEmpty() && s.replaceRequestSerial != _shownReplaceSerial) {
        // Noted before the question opens, so another redraw with the same serial does not open a
        // second one.
        _shownReplaceSerial = s.replaceRequestSerial;
        askToReplace(s.replaceRequest);
    }
}

// Starts the choice and returns; the files come back later through `done`. A cancelled system
// dialog also leads to an upload event, with an empty list.
void NotificationsAndSoundsSettingsView::chooseFile() {
    log.d("NotificationsAndSoundsSettingsView:chooseFile");
    QPointer<NotificationsAndSoundsSettingsView> self(this);
    // Holds a QPointer instead of `this`, as the page can be deleted before the answer comes. The
    // pointer is then null and the answer is dropped.
    auto done = [self](QStringList files) {
        // The page may have been left while the dialog was open.
        if (!self || !self->isVisible() || self->_bloc->isClosed()) return;
        self->_bloc->add(UploadRingtoneEvent{files});
    };
    // Works on a copy, so the chooser in use stays whole even if setFileChooser is called while it
    // runs.
    FileChooser chooser = fileChooser() ? fileChooser() : FileChooser(&systemFileChooser);
    chooser(this, done);
}

// Asks whether the file at `path` may replace one of the same name. The full path is kept for the
// second upload; the text shows just the file name.
void NotificationsAndSoundsSettingsView::askToReplace(const QString& path) {
    log.d("NotificationsAndSoundsSettingsView:askToReplace");
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("NotificationsReplaceDialog"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(
        QStringLiteral("#NotificationsReplaceDialog { background: white; border-radius: 8px; }"));
    content->setMaximumWidth(300);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto* text = new QLabel(trKey("A file with this name is already in your documents folder. Replace it?") +
                            QStringLiteral("\n") + QFileInfo(path).fileName());
    text->setObjectName(QStringLiteral("NotificationsReplaceText"));
    // A file name may contain characters that look like markup; plain text shows them as they are.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPointer<NotificationsAndSoundsSettingsView> self(this);
    ModalOverlay* overlay = nullptr;
    // Both buttons start with empty actions, because the overlay they have to close does not exist
    // until the finished content is given to it.
    auto* cancel = new CancelButton(
        trKey("Cancel"), [] {}, 110, 40);
    cancel->setObjectName(QStringLiteral("NotificationsReplaceCancel"));
    auto* replace = new PrimaryButton(
        trKey("Replace"), [] {}, 110, 40);
    replace->setObjectName(QStringLiteral("NotificationsReplaceConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(replace);
    column->addLayout(buttons);
    overlay = ModalOverlay::open(this, content, ModalOverlay::Placement::dialog, true);
    // The overlay can go away by other means than these buttons, so they hold a guarded pointer
    // that turns null with it.
    QPointer<ModalOverlay> guard(overlay);
    cancel->setOnPressed([guard] {
        if (guard) guard->close();
    });
    // Sends the same path again, this time with the event's second field set to true, which
    // chooseFile leaves at its default. The overlay is closed first, and the page is checked
    // separately because it may be gone or its bloc closed by then.
    replace->setOnPressed([guard, self, path] {
        if (guard) guard->close();
        if (self && !self->_bloc->isClosed()) self->_bloc->add(UploadRingtoneEvent{{path}, true});
    });
}

}  // namespace softdesk
