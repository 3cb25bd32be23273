// The catalog line of a record, composed from its fields (DisposicionCatalogo.h).
#include "DisposicionCatalogo.h"

#include <QHash>
#include <algorithm>

#include "Fallo.h"
#include "FicheroCifrado.h"
#include "PaginasCodigo.h"

namespace marbel::admin {

bool LeeDisposicion(const QString& texto, DisposicionCatalogo& disposicion, QString& error)
{
    // The layout is reset first, so a failed read never leaves columns from an earlier call
    // behind; on false the caller must not use it.
    disposicion = DisposicionCatalogo{};
    const QStringList partes = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& parte : partes) {
        ColumnaCatalogo columna;
        QString posicion = parte;
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        if (igual >= 0) {
            columna.nombre = parte.left(igual);
            posicion = parte.mid(igual + 1);
        } else {
            // A part without "=" is named by its position: the third part of "1:5 6:3 9:2" is
            // named "campo 3".
            columna.nombre = QStringLiteral("campo %1").arg(disposicion.columnas.size() + 1);
        }
        // "-" leaves inicio at 0, which ComponeLinea skips, and does not touch largo.
        if (posicion != QLatin1String("-")) {
            const QStringList trozos = posicion.split(QLatin1Char(':'));
            bool bienInicio = false, bienAncho = false;
            if (trozos.size() >= 2) {
                columna.inicio = trozos[0].toInt(&bienInicio);
                columna.ancho = trozos[1].toInt(&bienAncho);
            }
            // There must be exactly two parts, or a third that is literally "cp850"; "4:2:x" fails
            // here, and "4" fails the number checks below.
            const bool bienOpcion =
                trozos.size() == 2 || (trozos.size() == 3 && trozos[2] == QLatin1String("cp850"));
            // The 10000 bound keeps largo small, and with it the line and the escritoPor vector
            // that ComponeLinea allocates.
            if (!bienInicio || !bienAncho || !bienOpcion || columna.inicio < 1 || columna.ancho < 1
                || columna.inicio + columna.ancho > 10000) {
                error = QStringLiteral("columna «%1» no válida: se espera Nombre=inicio:ancho, "
                                       "Nombre=inicio:ancho:cp850 o Nombre=-")
                            .arg(parte);
                return false;
            }
            columna.cp850 = trozos.size() == 3;
            // largo is the last 1-based column any field writes: "A=1:5 B=10:3" gives max(5, 12) =
            // 12.
            disposicion.largo = std::max(disposicion.largo, columna.inicio + columna.ancho - 1);
        }
        disposicion.columnas.push_back(columna);
    }
    // An empty text, or one of spaces only, splits into no parts and ends here.
    if (disposicion.columnas.empty()) {
        error = QStringLiteral("la línea #columnas no declara ninguna columna");
        return false;
    }
    return true;
}

DisposicionCatalogo DisposicionFija(const char* texto)
{
    DisposicionCatalogo disposicion;
    QString error;
    // A malformed layout written in the code becomes an exception rather than an error string to
    // pass on.
    if (!LeeDisposicion(QString::fromUtf8(texto), disposicion, error))
        throw Fallo(fallos::LlamadaNoValida, error);
    return disposicion;
}

QString MuestraCaracter(QChar c)
{
    // A code below 32 is shown as four hex digits: a tab gives "U+0009".
    return c.unicode() < 32 ? QStringLiteral("U+%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'))
                            : QStringLiteral("«%1»").arg(c);
}

std::optional<QChar> ComoCp850(QChar c)
{
    // Built once: every byte's character in code page 850, mapped to its Windows-1252 character.
    static const QHash<char16_t, QChar> tabla = [] {
        QHash<char16_t, QChar> t;
        // The loop runs from 255 down, and insert replaces the value, so where two bytes decode to
        // the same code page 850 character, the lower byte's entry is kept.
        for (int b = 255; b >= 0; --b) {
            const QByteArray byte(1, char(b));
            // The key is the character a byte stands for in code page 850; the value is the
            // character the same byte stands for in Windows-1252.
            t.insert(pagina_codigo::DesdeCp850(byte).at(0).unicode(),
                     pagina_codigo::DesdeWindows1252(byte).at(0));
        }
        return t;
    }();
    const auto it = tabla.constFind(c.unicode());
    // A character that no code page 850 byte decodes to is not in the table.
    if (it == tabla.constEnd()) return std::nullopt;
    return *it;
}

bool ComponeLinea(const DisposicionCatalogo& disposicion, const QStringList& campos, QString& linea,
                  QString& error)
{
    const auto& columnas = disposicion.columnas;
    if (size_t(campos.size()) != columnas.size()) {
        error = QStringLiteral("se esperaban %1 campos separados por tabuladores y hay %2")
                    .arg(columnas.size())
                    .arg(campos.size());
        return false;
    }
    // The line starts as largo blanks, so gaps between columns and columns of skipped fields stay
    // spaces.
    linea = QString(disposicion.largo, QLatin1Char(' '));
    // For each position, this holds the index of the field that wrote it, or -1 if none has; it is
    // used to find fields that share a column but disagree on it.
    std::vector<int> escritoPor(size_t(disposicion.largo), -1);
    for (size_t i = 0; i < columnas.size(); ++i) {
        const ColumnaCatalogo& col = columnas[i];
        // Fields marked "-" write nothing, though their value still counts in the field count
        // checked above.
        if (col.inicio == 0) continue;
        const QString& valor = campos[qsizetype(i)];
        if (valor.size() > col.ancho) {
            error = QStringLiteral("%1 «%2» tiene %3 caracteres y su columna solo %4")
                        .arg(col.nombre, valor)
                        .arg(valor.size())
                        .arg(col.ancho);
            return false;
        }
        // Padding blanks are written too, so a short value clashes with a longer one sharing the
        // columns: "AB" and "ABC", both at 1:3, clash at column 3 (« » against «C»).
        for (int k = 0; k < col.ancho; ++k) {
            QChar c = k < valor.size() ? valor.at(k) : QLatin1Char(' ');
            if (col.cp850) {
                const auto enCp850 = ComoCp850(c);
                if (!enCp850) {
                    error = QStringLiteral("%1: el carácter %2 no existe en la página de códigos 850")
                                .arg(col.nombre, MuestraCaracter(c));
                    return false;
                }
                c = *enCp850;
            } else if (pagina_codigo::ByteWindows1252(c) < 0) {
                error = QStringLiteral("%1: el carácter %2 no existe en Windows-1252")
                            .arg(col.nombre, MuestraCaracter(c));
                return false;
            }
            const int pos = col.inicio - 1 + k;
            const int previo = escritoPor[size_t(pos)];
            // The comparison is made after the cp850 mapping, so it is the stored characters that
            // must agree.
            if (previo >= 0 && linea.at(pos) != c) {
                error = QStringLiteral("%1 y %2 comparten la columna %3 pero no coinciden en ella "
                                       "(%4 y %5)")
                            .arg(columnas[size_t(previo)].nombre, col.nombre)
                            .arg(pos + 1)
                            .arg(MuestraCaracter(linea.at(pos)), MuestraCaracter(c));
                return false;
            }
            linea[pos] = c;
            escritoPor[size_t(pos)] = int(i);
        }
    }
    while (!linea.isEmpty() && linea.back() == QLatin1Char(' ')) linea.chop(1);
    return true;
}

void AnadeLineaCatalogo(QByteArray& destino, const QString& linea, bool cifrada)
{
    for (const QChar c : linea)
        if (pagina_codigo::ByteWindows1252(c) < 0)
            throw Fallo(fallos::LlamadaNoValida,
                        QStringLiteral("el carácter %1 no existe en Windows-1252").arg(MuestraCaracter(c)));
    // Every character is checked before anything is appended, so a throw leaves destino unchanged.
    destino += pagina_codigo::AWindows1252(cifrada ? CifraLinea(linea, kDesplazamientoCatalogo) : linea);
    destino += "\r\n";
}

QStringList SeparaLineas(const QString& texto)
{
    QStringList lineas = texto.split(QLatin1Char('\n'));
    // Only an empty last part is dropped: "a\nb\n" gives two lines, and "a\n\nb" keeps its empty
    // middle line.
    if (!lineas.isEmpty() && lineas.back().isEmpty()) lineas.removeLast();
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lineas;
}

} // namespace marbel::admin
