// Every PDF417 symbol of a PDF, page by page, as the printing tests read them (ImpresionPrueba):
// each page rendered by pdftoppm at PPP dots per inch in grey and decoded with zxing. One line a
// symbol, "PAGE<TAB>TEXT", bytes outside printable ASCII written \xNN. For the print queue's test.
//
// Usage: CodigosPdf PDF PPP. Exit code 1 when the PDF cannot be rendered.
#include <QCoreApplication>
#include <cstdio>

#include "ImpresionPrueba.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool bien = false;
    const int ppp = args.value(2).toInt(&bien);
    if (args.size() != 3 || !bien || ppp < 50) {
        std::fprintf(stderr, "Uso: CodigosPdf PDF PPP\n");
        return 2;
    }
    const QList<QList<QByteArray>> paginas = marbel::pruebas::ImpresionPrueba::CodigosPorPagina(args[1], ppp);
    if (paginas.isEmpty()) {
        std::fprintf(stderr, "No se puede dibujar %s\n", qPrintable(args[1]));
        return 1;
    }
    for (qsizetype p = 0; p < paginas.size(); ++p)
        for (const QByteArray& codigo : paginas[p]) {
            QByteArray texto;
            for (const char c : codigo)
                texto += (c >= 0x20 && c < 0x7f && c != '\\') ? QByteArray(1, c)
                                                             : "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
            std::printf("%lld\t%s\n", static_cast<long long>(p + 1), texto.constData());
        }
    return 0;
}
