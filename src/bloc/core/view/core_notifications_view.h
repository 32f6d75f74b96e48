#pragma once

#include "bloc/core/view/core_page_context.h"
#include "bloc/voip/voip_state.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace softdesk {

class SnackBar;

class TrLabel;

// One place of the banners: shows its content fading in and hides it
// fading out; while fading out it keeps its space.
class CoreBannerSlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeInMs = 100;
    static constexpr int kFadeOutMs = 2000;

    CoreBannerSlot(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return _content; }
    // What the state asks for; the fade may still be running.
    bool isShown() const { return _shown; }
    void setShown(bool shown);
    double opacity() const;

private:
    QWidget* _content;
    QPropertyAnimation* _fade;
    bool _shown = false;
};

// The version banner: a coloured strip with the white download icon, the
// notice and the link that opens the download page.
class CoreUpdateBanner : public QWidget {
    Q_OBJECT
public:
    explicit CoreUpdateBanner(QWidget* parent = nullptr);

    void setColor(QColor color);
    QColor color() const { return _color; }
    TrLabel* text() const { return _text; }
    TrLabel* link() const { return _link; }
    // Opens the download page, as a click on the link does.
    void activateLink();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor _color;
    QLabel* _icon;
    TrLabel* _text;
    TrLabel* _link;
};

// The banners under the header (connection, new version, audio devices)
// and the one-shot results of the shell and the call engine as snack bars.
class CoreNotificationsView : public QWidget {
    Q_OBJECT
public:
    explicit CoreNotificationsView(CorePageContext context, QWidget* parent = nullptr);

    CoreBannerSlot* connectionSlot() const { return _connection; }
    CoreBannerSlot* updateSlot() const { return _update; }
    CoreBannerSlot* audioSlot() const { return _audio; }
    CoreUpdateBanner* updateBanner() const { return _updateBanner; }
    bool hasShownDndNotice() const { return _dndNoticeShown; }
    bool hasShownSessionNotSavedNotice() const { return _sessionNoticeShown; }

    // The version banner's colours by severity.
    static QColor minorColor();
    static QColor majorColor();
    static QColor criticalColor();

private:
    void rebuild();
    void scheduleAfterFrame();
    void afterFrame();
    // Takes the one-shot results a state carries as it arrives: a later
    // state of the same turn clears them in the controller.
    void takeCoreOneShots();
    void takeVoipOneShots();

    CorePageContext _context;
    CoreBannerSlot* _connection;
    CoreBannerSlot* _update;
    CoreBannerSlot* _audio;
    CoreUpdateBanner* _updateBanner;
    bool _dndNoticeShown = false;
    // The do-not-disturb notice while it is shown: it goes once the user is
    // online again.
    QPointer<SnackBar> _dndNotice;
    bool _sessionNoticeShown = false;
    bool _afterFramePending = false;
    // The one-shot results taken and not shown yet, each once per state
    // it came with.
    QList<bool> _saveResults;
    int _audioDeviceErrors = 0;
    QList<VoIPError> _voipErrors;
};

}  // namespace softdesk
