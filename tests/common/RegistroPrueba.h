#pragma once
// Batches of scanned applications for the register's tests: each barcode text drawn as the
// printing draws it (CodigoBarrasPDF417, 10.6 cm wide) on an A4 page, scanned at 200 dpi in grey
// and written as a PNG file, one page a file.
#include <QImage>
#include <QPainter>
#include <QStringList>

#include "CodigoBarrasPDF417.h"
#include "LecturaPrueba.h"

namespace marbel::pruebas {

// One A4 page at 200 dpi with the symbol of `texto` near its top.
inline QImage PaginaEscaneada(const QByteArray& texto)
{
    constexpr int kPpp = 200;
    QImage pagina(1654, 2339, QImage::Format_Grayscale8);
    pagina.fill(255);
    const CodigoBarrasPDF417 simbolo(texto);
    // 10.6 × 4.6 cm, as the first page prints it (6,010 × 2,608 twips).
    const QImage imagen = simbolo.Imagen(6010, 2608);
    QPainter p(&pagina);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double escala = double(kPpp) / CodigoBarrasPDF417::kPuntosPorPulgada;
    p.drawImage(QRectF(180, 300, imagen.width() * escala, imagen.height() * escala), imagen);
    p.end();
    const int metros = qRound(kPpp / 0.0254);
    pagina.setDotsPerMeterX(metros);
    pagina.setDotsPerMeterY(metros);
    return pagina;
}

// The texts as scanned pages, written `base`-1.png, `base`-2.png...; the files.
inline QStringList EscaneaLote(const QList<QByteArray>& textos, const QString& base)
{
    QList<QImage> paginas;
    for (const QByteArray& t : textos)
        paginas << PaginaEscaneada(t);
    return GuardaEscaneo(paginas, QStringLiteral("png"), base);
}

// The barcode texts of the application of `dni` (body A5) printed at `momento`: the first page,
// then `vacantes` posts on pages of 10 and 3 Resultas.
inline QList<QByteArray> TextosSolicitud(const QString& dni, const QDateTime& momento = kMomentoLectura,
                                         int vacantes = 25, RegistroSolicitud registro = {})
{
    if (registro.campos.empty()) registro = RegistroLectura(dni);
    QList<QByteArray> t;
    for (const CodigoImpreso& c :
         CodigosImpresos(registro, CodigosPlazas(vacantes), CodigosPlazas(3, 4501), 10, momento))
        t << c.texto;
    return t;
}

} // namespace marbel::pruebas
