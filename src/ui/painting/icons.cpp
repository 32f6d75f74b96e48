/*
 * Turns the application's SVG assets into cached icons, fixed-size widgets and asset paths.
 * renderSvg is the shared rasteriser: kitIcon calls it once per cache key, while SvgPicture calls
 * it again on each paint. The AppIcons functions work in stages, from a server value to a short
 * name, from that to an asset path, and from that to a widget made by buildPicture. Values without
 * a match fall back to a neutral name instead of failing. The icon cache and the country resolver
 * are process-wide statics without a lock, so they belong to the GUI thread, as pixmaps do.
 */
#include "ui/painting/icons.h"

#include "base/app_logs.h"
#include "services/helpers/phone_formatter.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <deque>
#include <functional>

namespace softdesk {

// A path that already starts with ":/" comes back unchanged, so applying this twice gives the same
// result as once.
QString assetResource(const QString& assetPath) {
    return assetPath.startsWith(":/") ? assetPath : ":/" + assetPath;
}

namespace {
// Places the picture in `size` by its natural ratio. A natural 100x50 drawn into 40x40 becomes
// 80x40 at x = -20 under cover, so its sides are cut off, and 40x20 at y = 10 under contain, which
// leaves transparent bands. With fill, or when the SVG has no natural size, the target stays the
// full rectangle and the picture is stretched to it.
QImage renderSvg(const QString& resource, QSize size, PictureFit fit, std::optional<QColor> color) {
    // A side of zero is raised to 1, because a QImage without area is null and a painter cannot
    // open on it.
    QImage image(size.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    // A missing or broken SVG gives a transparent image of the requested size, so callers need no
    // null check.
    if (!renderer.isValid()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF natural = renderer.defaultSize();
    QRectF target(QPointF(0, 0), QSizeF(size));
    if (fit != PictureFit::fill && !natural.isEmpty()) {
        QSizeF scaled = natural.scaled(
            QSizeF(size), fit == PictureFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        target = QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2),
                        scaled);
    }
    renderer.render(&p, target);
    // SourceIn takes the fill's colour and multiplies its alpha by what is already drawn, so soft
    // edges stay soft and empty areas stay empty. It therefore has to come after render().
    if (color) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), *color);
    }
    return image;
}
}  // namespace

namespace {
// The drawn icons, oldest first.
struct DrawnIcons {
    // Both containers hold the same keys, once each. kitIcon adds to both and removes from both;
    // eviction relies on this when it takes the front of `order`.
    QHash<QString, QIcon> icons;
    std::deque<QString> order;
};
DrawnIcons& drawnIcons() {
    static DrawnIcons drawn;
    return drawn;
}
}  // namespace

// The key joins name, ARGB colour and size, as in "phone|ff979797|24". A hit does not move the key
// in `order`, so eviction goes by when an icon was drawn, not by when it was last used. An icon
// whose file is missing is cached too, as a transparent picture.
QIcon kitIcon(const QString& name, const QColor& color, int size) {
    DrawnIcons& drawn = drawnIcons();
    const QString key = name + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
                        QString::number(size);
    if (const auto it = drawn.icons.constFind(key); it != drawn.icons.constEnd()) return *it;
    // The check runs before the insert, so the cache does not grow past the limit: at 256 icons
    // the oldest 128 go, and the new one makes 129.
    if (drawn.icons.size() >= kKitIconsKept) {
        for (int i = 0; i < kKitIconsKept / 2; ++i) {
            drawn.icons.remove(drawn.order.front());
            drawn.order.pop_front();
        }
    }
    // Rendered at twice the asked size, so a 24 pixel icon has a 48x48 pixmap behind it and keeps
    // detail on dense screens.
    const QImage image =
        renderSvg(":/assets/icons/" + name + ".svg", QSize(size, size) * 2, PictureFit::contain, color);
    const QIcon icon(QPixmap::fromImage(image));
    drawn.icons.insert(key, icon);
    drawn.order.push_back(key);
    return icon;
}

int kitIconsHeld() { return int(drawnIcons().icons.size()); }

// The canvas is 48x48 whatever `pixelSize` is; that changes just the glyph inside it. Unlike
// kitIcon, this draws a new icon on every call.
QIcon glyphIcon(const QString& glyph, const QColor& color, int pixelSize) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// The renderer here serves to learn whether the file loads and what its natural size is; the
// drawing is done later by render(). sizeHint() reads _natural, so the size must be fixed after
// that. A missing picture is logged and still takes up its space in the layout.
SvgPicture::SvgPicture(const QString& assetPath, double height, std::optional<double> width, PictureFit fit,
                       std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), _assetPath(assetPath), _height(height), _width(width), _fit(fit), _color(color) {
    setObjectName("SvgPicture");
    QSvgRenderer renderer(assetResource(assetPath));
    _valid = renderer.isValid();
    _natural = renderer.defaultSize();
    if (!_valid) log.w("SvgPicture: missing picture " + assetPath);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

// Leaving out `width` drops an earlier explicit one and goes back to the natural ratio. The
// update() covers the case where the rounded size stays the same and no resize would cause a
// repaint.
void SvgPicture::setPictureSize(double height, std::optional<double> width) {
    _height = height;
    _width = width;
    setFixedSize(sizeHint());
    update();
}

void SvgPicture::setColor(std::optional<QColor> color) {
    _color = color;
    update();
}

// Without an explicit width, the width follows the natural ratio: a 30x20 picture at height 14
// becomes 21 wide. With no natural size the widget is square.
QSize SvgPicture::sizeHint() const {
    double w = 0;
    if (_width)
        w = *_width;
    else if (!_natural.isEmpty())
        w = _height * _natural.width() / _natural.height();
    else
        w = _height;
    return QSize(qRound(w), qRound(_height));
}

QImage SvgPicture::render(QSize size) const {
    return renderSvg(assetResource(_assetPath), size, _fit, _color);
}

// Renders in device pixels, then marks the image with the ratio so that it covers the widget's
// logical size. At a ratio of 1.5, a 20x14 widget gets a 30x21 image; without the mark it would be
// drawn too large.
void SvgPicture::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    QImage image = render(size() * dpr);
    image.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), image);
}

namespace AppIcons {

namespace {
// By default the phone formatter's country (libphonenumber's tables).
QString formatterCountry(const QString& number) {
    return PhoneFormatter::format(number).countryCode.value_or(QString());
}
// Returns a reference to the one stored resolver, so the setter replaces it through the same call
// that lookups read it by.
std::function<QString(const QString&)>& countryResolver() {
    static std::function<QString(const QString&)> resolver = formatterCountry;
    return resolver;
}
// The widget is made without a parent, so the caller must put it in a layout or give it a parent
// that will own it.
SvgPicture* buildPicture(const QString& path, double height, std::optional<double> width = std::nullopt,
                         PictureFit fit = PictureFit::cover, std::optional<QColor> color = std::nullopt) {
    return new SvgPicture(path, height, width, fit, color);
}
}  // namespace

// An empty function is swapped for the formatter, so the stored resolver can be called without a
// test. Pictures already built keep their flag.
void setCountryCodeResolver(std::function<QString(const QString&)> resolver) {
    countryResolver() = resolver ? std::move(resolver) : formatterCountry;
}

// Matching ignores case, so "FacebookMessenger" gives "facebook_messenger". Unknown and empty
// types give "chat".
QString messengerName(const QString& type) {
    const QString t = type.toLower();
    if (t == "facebookmessenger") return "facebook_messenger";
    if (t == "viber" || t == "telegram" || t == "sms") return t;
    return "chat";
}

QString deviceName(const QString& type) {
    const QString t = type.toLower();
    if (t == "desktop" || t == "mobile" || t == "tablet") return t;
    return "na";
}

// Matches by prefix, so a version after the name does not matter: "Windows 10" gives "windows".
// Both "mac" and "os x" lead to the same picture.
QString systemName(const QString& name) {
    const QString t = name.toLower();
    if (t.startsWith("windows")) return "windows";
    if (t.startsWith("mac")) return "mac";
    if (t.startsWith("os x")) return "mac";
    if (t.startsWith("android")) return "android";
    if (t.startsWith("ios")) return "ios";
    if (t.startsWith("linux")) return "linux";
    return "na";
}

QString browserName(const QString& name) {
    const QString t = name.toLower();
    if (t.startsWith("chrome")) return "chrome";
    if (t.startsWith("firefox")) return "chrome";
    if (t.startsWith("opera")) return "opera";
    if (t.startsWith("safari")) return "safari";
    if (t.startsWith("edge")) return "edge";
    if (t.startsWith("ie")) return "ie";
    return "na";
}

// Runs of spaces and hyphens become one underscore before the lookup, so "No - Answer" turns into
// "no_answer". A new status needs an entry in `known`, or it shows as "wrong_extension".
QString callStatusName(const QString& status) {
    static const QStringList known{"answered",         "busy",         "calling",
                                   "client_no_answer", "failed",       "failed_forbidden_destination",
                                   "in_progress",      "incoming",     "internal",
                                   "no_answer",        "no_extension", "no_forward",
                                   "outgoing",         "proper",       "repeated",
                                   "voicemail"};
    static const QRegularExpression runs("[- ]+");
    QString s = status;
    s.replace(runs, "_");
    s = s.toLower();
    return known.contains(s) ? s : QString("wrong_extension");
}

QString messengerAsset(const QString& type) { return "assets/images/" + messengerName(type) + ".svg"; }
QString callStatusAsset(const QString& status) {
    return "assets/images/call_statuses_and_types/" + callStatusName(status) + ".svg";
}
QString deviceAsset(const QString& type) { return "assets/images/" + deviceName(type) + ".svg"; }
QString osAsset(const QString& name) { return "assets/images/" + systemName(name) + ".svg"; }
QString browserAsset(const QString& name) { return "assets/images/" + browserName(name) + ".svg"; }
QString flagAsset(const QString& code) {
    if (code.isEmpty() || code == "n/a") return "assets/images/na.svg";
    return "assets/images/flags/" + code.toLower() + ".svg";
}

SvgPicture* popupMenuIcon(const QString& name, std::optional<QColor> color) {
    return buildPicture("assets/images/popup_menu_icons/" + name + ".svg", 28, std::nullopt,
                        PictureFit::cover, color);
}
SvgPicture* getPopupMenuIcon(const QString& name, std::optional<QColor> color) {
    return popupMenuIcon(name, color);
}
SvgPicture* settingsIcon(const QString& name) {
    return buildPicture("assets/images/icons_settings/" + name + ".svg", 40, std::nullopt, PictureFit::cover,
                        QColor(Qt::black));
}
SvgPicture* messenger(const QString& type) { return buildPicture(messengerAsset(type), 56, 56); }
SvgPicture* callStatus(const QString& status, double height) {
    return buildPicture(callStatusAsset(status), height);
}
SvgPicture* device(const QString& type, double height) { return buildPicture(deviceAsset(type), height); }
SvgPicture* os(const QString& name, double height) { return buildPicture(osAsset(name), height); }
SvgPicture* browser(const QString& name, double height) { return buildPicture(browserAsset(name), height); }
// fill stretches the flag to exactly 20x14, so flags of different proportions line up.
SvgPicture* flag(const QString& code) { return buildPicture(flagAsset(code), 14, 20, PictureFit::fill); }
// A resolver that throws is logged and leaves the code empty, which leads to the neutral picture.
// A result of "US" becomes "us" and then the path flags/us.svg, provided that resource exists. The
// pattern is tested first, so other text is not turned into a file path.
QString flagAssetByPhone(const QString& number) {
    QString code;
    try {
        code = countryResolver()(number).toLower();
    } catch (...) {
        log.e("AppIcons:getFlagByPhone", ErrorInfo::fromCurrentException());
    }
    // Only a two-letter code names a file, and only a country we have a
    // flag for gets one; any other shows the neutral picture.
    static const QRegularExpression twoLetters("^[a-z]{2}$");
    if (!twoLetters.match(code).hasMatch() || !QFile::exists(assetResource(flagAsset(code)))) code.clear();
    return flagAsset(code);
}
SvgPicture* getFlagByPhone(const QString& number) {
    return buildPicture(flagAssetByPhone(number), 14, 20, PictureFit::fill);
}

}  // namespace AppIcons
}  // namespace softdesk
