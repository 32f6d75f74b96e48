#pragma once

// The notifications and sounds page: the shell's audio devices, the
// ring-tone's volume with a preview on release, the ring-tone file and the
// messenger notification switch.

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/notifications_and_sounds_settings_bloc.h"
#include "bloc/settings/view/settings_page.h"

#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace softdesk {

class SettingsCheckRow;

class NotificationsAndSoundsSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "NotificationsAndSoundsSettingsView";
    // Asks the user for one audio file over `parent` and answers with the
    // chosen paths (empty when cancelled); `done` may come later.
    using FileChooser = std::function<void(QWidget* parent, std::function<void(QStringList)> done)>;

    static SettingsPageRoute route(CorePageContext shell, ReturnButtonHandler returnButtonHandler);

    // What every page made from now on uses: the preview's player, the
    // folders and the file dialog (the system's own when none is set).
    static void setOptions(NotificationsAndSoundsSettingsOptions options);
    static void setFileChooser(FileChooser chooser);

    NotificationsAndSoundsSettingsView(CorePageContext shell, ReturnButtonHandler returnButtonHandler,
                                       QWidget* parent = nullptr);
    ~NotificationsAndSoundsSettingsView() override;

    NotificationsAndSoundsSettingsBloc* bloc() const { return _bloc.get(); }
    SettingsPage* page() const { return _page; }
    QComboBox* inputDevices() const { return _input; }
    QComboBox* outputDevices() const { return _output; }
    QSlider* volume() const { return _volume; }
    QLabel* volumeText() const { return _volumeText; }
    QPushButton* chooseFileButton() const { return _chooseFile; }
    QLabel* fileName() const { return _fileName; }
    QToolButton* useDefaultButton() const { return _useDefault; }
    SettingsCheckRow* pushNotifications() const { return _push; }

    // What the file button does.
    void chooseFile();

private:
    void onState();
    void showDevices();
    void askToReplace(const QString& path);

    CorePageContext _shell;
    std::unique_ptr<NotificationsAndSoundsSettingsBloc> _bloc;
    SettingsPage* _page = nullptr;
    QComboBox* _input = nullptr;
    QComboBox* _output = nullptr;
    QSlider* _volume = nullptr;
    QLabel* _volumeText = nullptr;
    QPushButton* _chooseFile = nullptr;
    QLabel* _fileName = nullptr;
    QToolButton* _useDefault = nullptr;
    SettingsCheckRow* _push = nullptr;
    bool _syncing = false;
    int _shownReplaceSerial = 0;
    int _shownErrorSerial = 0;
};

}  // namespace softdesk
