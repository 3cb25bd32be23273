#include "CodigoBarrasLectura.h"

#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <utility>

namespace marbel {

QList<QByteArray> LeeCodigosPDF417(const QImage& imagen)
{
    if (imagen.isNull()) return {};
    const QImage gris = imagen.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads its rows: the stride is bytesPerLine, not the width.
    const ZXing::ImageView vista(gris.constBits(), gris.width(), gris.height(), ZXing::ImageFormat::Lum,
                                 int(gris.bytesPerLine()));
    // Without a character set zxing guesses one from the bytes, and short Latin-1 texts can come
    // back as another encoding.
    const auto pistas = ZXing::DecodeHints()
                            .setFormats(ZXing::BarcodeFormat::PDF417)
                            .setCharacterSet("ISO-8859-1")
                            .setTryHarder(true);
    QList<std::pair<int, QByteArray>> leidos;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(vista, pistas)) {
        if (!r.isValid()) continue;
        const auto& bytes = r.bytes();
        const auto esquina = r.position().topLeft();
        leidos.append(
            {esquina.y, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))});
    }
    std::stable_sort(leidos.begin(), leidos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QByteArray> codigos;
    for (auto& l : leidos)
        codigos << std::move(l.second);
    return codigos;
}

} // namespace marbel
