#pragma once

// The presence and main menu of the header: the round button with the
// presence ring and the connection spinner, and its drop-down.

#include "bloc/core/view/core_page_context.h"
#include "bloc/voip/voip_state.h"
#include "models/user/login_type.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace softdesk {

class CircularIndicator;
class ElidedLabel;

// One entry of the menu. The label is a translation key; entries are told
// apart by identity (they are the fixed values of CoreTopMenu).
struct CoreTopMenuBasicItem {
    QString label;
    QString key;
    std::optional<QString> picture;  // a popup-menu icon name
    bool glyph = false;              // a filled circle, the presence dot
    QColor color;                    // the glyph's colour when not the current presence

    virtual ~CoreTopMenuBasicItem() = default;
};

// A presence entry; its key is the name of its presence.
struct CoreTopMenuSwitchItem : CoreTopMenuBasicItem {
    AppStatus status = AppStatus::online;
};

// Marks the profile row at the top of the menu.
struct CoreTopMenuProfileItem {};

// The colour of a presence on the button, the profile row and the dots.
QColor corePresenceColor(AppStatus status);
// The name of a presence as the entries' keys spell it.
QString corePresenceKey(AppStatus status);

// What the button shows around the user picture for the SIP link's state.
struct CoreTopMenuIndicators {
    bool ring = false;     // registered, or the transport is up
    bool spinner = false;  // registration failed, or the transport is connecting

    bool operator==(const CoreTopMenuIndicators&) const = default;
};
CoreTopMenuIndicators coreTopMenuIndicatorsOf(const VoIPState& state);

// A row of the drop-down: a presence entry, a main entry, the profile row or
// a divider. Only entry rows can be chosen.
class CoreTopMenuRow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { profile, divider, entry };

    CoreTopMenuRow(Kind kind, const CoreTopMenuBasicItem* item, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    const CoreTopMenuBasicItem* item() const { return _item; }
    QString key() const { return _item ? _item->key : QString(); }
    // The presence dot's colour (entries with a glyph) or the profile ring's.
    std::optional<QColor> dotColor() const { return _dot; }
    QLabel* label() const { return _label; }
    QLabel* presenceLabel() const { return _presence; }

    void setDotColor(std::optional<QColor> color);
    // Shown as the menu's current row (the one the arrow keys or the
    // pointer reached last); apart from whether the pointer is over it.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    bool isUnderPointer() const { return _hover; }

signals:
    void chosen();
    // The pointer came onto the row (true) or left it.
    void hovered(bool inside);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class CoreTopMenu;
    Kind _kind;
    const CoreTopMenuBasicItem* _item;
    std::optional<QColor> _dot;
    QWidget* _glyph = nullptr;
    QLabel* _label = nullptr;
    QLabel* _presence = nullptr;
    bool _hover = false;
    bool _highlighted = false;
};

// The drop-down, drawn inside the window (a layer over it that closes on a
// click outside the panel or on Escape).
class CoreTopMenuPopup : public QWidget {
    Q_OBJECT
public:
    CoreTopMenuPopup(QWidget* window, QWidget* anchor);

    QWidget* panel() const { return _panel; }
    const QList<CoreTopMenuRow*>& rows() const { return _rows; }
    CoreTopMenuRow* row(const QString& key) const;
    void addRow(CoreTopMenuRow* row);
    void clearRows();
    // The entry the arrow keys or the pointer reached last (none at first);
    // Up and Down (and Tab) move it over the entries, round at the ends,
    // Enter or Space chooses it. It keeps the keyboard while open (a dialog
    // over it borrows it).
    CoreTopMenuRow* currentRow() const;
    void setCurrentRow(const QString& key);

public slots:
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab stay inside: they walk the entries as Down and Up.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void moveCurrent(int step);
    void onFocusChanged(QWidget* now);

    QWidget* _window;
    QPointer<QWidget> _anchor;
    QWidget* _panel;
    QList<CoreTopMenuRow*> _rows;
    qsizetype _current = -1;
    bool _closing = false;
};

// The menu button of the header: a 40 x 40 circle with the user picture.
class CoreTopMenu : public QAbstractButton {
    Q_OBJECT
public:
    explicit CoreTopMenu(CorePageContext context, QWidget* parent = nullptr);
    ~CoreTopMenu() override;

    static const CoreTopMenuSwitchItem online;
    static const CoreTopMenuSwitchItem dnd1h;
    static const CoreTopMenuSwitchItem dnd1d;
    static const CoreTopMenuSwitchItem dnd;
    static const CoreTopMenuBasicItem setting;
    static const CoreTopMenuBasicItem support;
    static const CoreTopMenuBasicItem about;
    static const CoreTopMenuBasicItem logout;
    static const CoreTopMenuBasicItem debug;

    static const QList<const CoreTopMenuSwitchItem*>& _getSwitchItems();
    static const QList<const CoreTopMenuBasicItem*>& _basicItems();

    // What choosing an entry does; `context` is a widget of the window.
    static void onChanged(QWidget* context, CorePageContext page, const CoreTopMenuBasicItem& item);

    // What the button shows now, for tests and screenshots.
    std::optional<QColor> ringColor() const;
    bool isSpinnerShown() const;
    // A requested sign-out is under way: the spinner shows and the button
    // is disabled.
    bool isSigningOut() const;
    CircularIndicator* spinner() const { return _spinner; }

    // The open drop-down, if any; openMenu() opens it as a press does.
    CoreTopMenuPopup* popup() const { return _popup; }
    CoreTopMenuPopup* openMenu();

    QSize sizeHint() const override { return {kSize, kSize}; }
    static constexpr int kSize = 40;
    static constexpr int kMenuWidth = 250;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void getMenu();
    void fillMenu();
    CoreTopMenuRow* _buildItem(const CoreTopMenuBasicItem& item, AppStatus current);
    CoreTopMenuRow* _buildProfileItem(AppStatus current, const QString& username);

    // What the drop-down's rows show: they are built again only when it changes.
    struct Rows {
        AppStatus status = AppStatus::online;
        QString username;
        bool debug = false;
        bool operator==(const Rows&) const = default;
    };
    Rows rowsNow() const;

    CorePageContext _context;
    std::optional<Rows> _popupRows;
    CircularIndicator* _spinner;
    QWidget* _picture;
    AppStatus _status = AppStatus::online;
    CoreTopMenuIndicators _indicators;
    QPointer<CoreTopMenuPopup> _popup;
};

}  // namespace softdesk
