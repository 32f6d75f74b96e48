#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace softdesk {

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

    // The version banner's colours by severity.
    static QColor minorColor();
    static QColor majorColor();
    static QColor criticalColor();

private:
    void rebuild();
    void scheduleAfterFrame();
    void afterFrame();

    CorePageContext _context;
    CoreBannerSlot* _connection;
    CoreBannerSlot* _update;
    CoreBannerSlot* _audio;
    CoreUpdateBanner* _updateBanner;
    bool _dndNoticeShown = false;
    bool _afterFramePending = false;
    // Each one-shot result is shown once per state it came with.
    quint64 _coreGeneration = 0;
    quint64 _voipGeneration = 0;
    quint64 _coreHandled = 0;
    quint64 _voipHandled = 0;
};

}  // namespace softdesk
