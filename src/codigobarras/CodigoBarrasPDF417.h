#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace marbel {

// A PDF417 symbol of one text, drawn as a black-on-white picture of a given size on the page.
// The symbol always has 10 data columns and error-correction level 4; the rows follow from the
// data (3 to 90). The data are bytes, given to the encoder as they are: the office that scans the
// printed application reads them as ISO-8859-1.
//
// Sizes on the page are in twips (1/1440 inch). The picture fills that rectangle: the module is
// as wide as the width allows and the rows share the height, so a symbol of many rows has low
// rows and one of few rows tall ones. Both are read back by the decoders at 200 dpi and up.
class CodigoBarrasPDF417
{
public:
    static constexpr int kColumnas = 10;
    static constexpr int kNivelCorreccion = 4;
    static constexpr int kFilasMaximas = 90;
    // Points per inch of the pictures made: fine enough that the module width and the row height
    // can be chosen to a sixth of a 100-dpi point.
    static constexpr int kPuntosPorPulgada = 600;

    // Encodes the bytes as they are.
    explicit CodigoBarrasPDF417(const QByteArray& datos);
    // Encodes the text as ISO-8859-1. A character that ISO-8859-1 lacks is refused (the symbol is
    // not valid and Error() names it): the reader would get back a different text.
    explicit CodigoBarrasPDF417(const QString& texto);

    bool EsValido() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    const QByteArray& Datos() const { return m_datos; }
    int Filas() const { return m_filas; }
    int Modulos() const { return m_modulos; } // width of the symbol in modules, without quiet zone

    // The picture of the symbol for a rectangle of `anchoTwips` × `altoTwips` on the page, at
    // kPuntosPorPulgada (also recorded in the picture). A null image when the symbol is not valid
    // or the rectangle is too small to hold it; `error` then says why.
    QImage Imagen(int anchoTwips, int altoTwips, QString* error = nullptr) const;

private:
    void Codifica();

    QByteArray m_datos;
    QString m_error;
    int m_filas = 0;
    int m_modulos = 0;
    // One entry per row: `m_modulos` bytes, 1 for a dark module.
    QList<QByteArray> m_matriz;
};

} // namespace marbel
