#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace softdesk {

enum class PictureFit { cover, contain, fill };

// An SVG asset of the application drawn at a given size, optionally tinted
// (the colour replaces the picture's colours where it is opaque).
class SvgPicture : public QWidget {
    Q_OBJECT
public:
    SvgPicture(const QString& assetPath, double height, std::optional<double> width = std::nullopt,
               PictureFit fit = PictureFit::cover, std::optional<QColor> color = std::nullopt,
               QWidget* parent = nullptr);

    const QString& assetPath() const { return _assetPath; }
    std::optional<QColor> color() const { return _color; }
    PictureFit fit() const { return _fit; }
    bool isValidPicture() const { return _valid; }
    void setPictureSize(double height, std::optional<double> width = std::nullopt);
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;
    // The picture as drawn, for tests and screenshots.
    QImage render(QSize size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _assetPath;
    double _height;
    std::optional<double> _width;
    PictureFit _fit;
    std::optional<QColor> _color;
    bool _valid = false;
    QSizeF _natural;
};

// The Qt resource path of an asset ("assets/images/x.svg" -> ":/assets/images/x.svg").
QString assetResource(const QString& assetPath);
// An icon of the kit's own set under "assets/icons/". Drawn once per name,
// colour and size and then handed out again: the toolkit caches the pixmaps
// of an icon by the icon's identity, so an icon drawn afresh on every paint
// would fill its pixmap cache with copies.
QIcon kitIcon(const QString& name, const QColor& color, int size = 24);
// How many drawn icons kitIcon keeps at most: every picture of the kit in
// every colour and size the screens use, with room for the sizes of a few
// window widths. Past it the oldest half goes.
inline constexpr int kKitIconsKept = 256;
// How many drawn icons kitIcon holds now.
int kitIconsHeld();
// A bold character or two drawn as an icon, for the kinds the kit has no
// picture of ("@", "#", "?").
QIcon glyphIcon(const QString& glyph, const QColor& color, int pixelSize = 34);

// The application's pictures and the mapping of server values to them.
namespace AppIcons {

SvgPicture* popupMenuIcon(const QString& name, std::optional<QColor> color);
SvgPicture* getPopupMenuIcon(const QString& name, std::optional<QColor> color = QColor::fromRgba(0xFF979797));
SvgPicture* settingsIcon(const QString& name);
SvgPicture* messenger(const QString& type);
SvgPicture* callStatus(const QString& status, double height);
SvgPicture* device(const QString& type, double height);
SvgPicture* os(const QString& name, double height);
SvgPicture* browser(const QString& name, double height);
SvgPicture* flag(const QString& code);
SvgPicture* getFlagByPhone(const QString& number);

// The asset paths the builders use.
QString messengerAsset(const QString& type);
QString callStatusAsset(const QString& status);
QString deviceAsset(const QString& type);
QString osAsset(const QString& name);
QString browserAsset(const QString& name);
QString flagAsset(const QString& code);
// The flag of the number's country by its dialling code; "na" when none is
// recognised or no flag of that country is drawn.
QString flagAssetByPhone(const QString& number);

// The maps themselves.
QString messengerName(const QString& type);
QString deviceName(const QString& type);
QString systemName(const QString& name);
QString browserName(const QString& name);
QString callStatusName(const QString& status);

// What finds the two-letter country of a number for its flag (empty when
// unknown): the phone formatter unless another is set; an
// empty function restores the formatter.
void setCountryCodeResolver(std::function<QString(const QString& number)> resolver);

}  // namespace AppIcons
}  // namespace softdesk
