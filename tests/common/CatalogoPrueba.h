/*
 * Builds a temporary program folder whose "ficheros" subfolder holds catalog files F0001.enc to
 * F0016.enc. Each line is scrambled with CifraLinea, converted to Windows-1252 and ended with CR
 * LF, and the folder also gets a plain text file and a UTF-8 conf.xml at its root. m_lineas keeps
 * the plain lines last given for each file, so a test can compare what the program reads against
 * Lineas(). After construction a test may overwrite a file with Escribe or EscribeBytes, or delete
 * it with Borra. The folder and everything in it lives as long as the QTemporaryDir member.
 */
#pragma once
// A small program folder with every catalog file, written by the tests themselves: plain lines
// scrambled with CifraLinea into a temporary folder.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#include "FicheroCifrado.h"
#include "PaginasCodigo.h"

namespace marbel::pruebas {

// A fixed-width line: each text at its 1-based column, blanks in between.
inline QString Linea(std::initializer_list<std::pair<int, QString>> trozos)
{
    QString linea;
    for (const auto& [columna, texto] : trozos) {
        // Pads with blanks, or cuts, to exactly columna - 1 characters, so pieces must come in
        // rising column order. For example, {{1, "ABCDE"}, {4, "x"}} gives "ABCx": the earlier
        // text loses whatever ran past the next column.
        linea = linea.leftJustified(columna - 1, u' ', true);
        linea += texto;
    }
    return linea;
}

// The text whose Windows-1252 bytes are the code page 850 bytes of `texto`: how a name typed in
// code page 850 reads when the file is taken as Windows-1252.
inline QString ComoCp850(const QString& texto)
{
    QByteArray bytes;
    for (const QChar c : texto) {
        // Reverse lookup: tries every byte until one decodes under code page 850 to c, keeping the
        // first match. A character with no such byte stays at -1 and is written as '?'.
        int byte = -1;
        for (int b = 0; b < 256 && byte < 0; ++b)
            if (pagina_codigo::DesdeCp850(QByteArray(1, char(b))).at(0) == c) byte = b;
        bytes.append(char(byte < 0 ? '?' : byte));
    }
    // Reading the code page 850 bytes as Windows-1252 gives the text a file typed in code page 850
    // shows when taken as Windows-1252.
    return pagina_codigo::DesdeWindows1252(bytes);
}

// A line of a call file (F0009.enc, F0010.enc).
inline QString LineaConvocatoria(const QString& codigo, const QString& nombre, const QString& localidad,
                                 const QString& codLocalidad, const QString& codArea,
                                 const QString& demarcacion = QStringLiteral("D1"))
{
    // Code in columns 1-7 and name from column 8. Column 179 holds the area code followed by "01",
    // and the demarcation defaults to "D1".
    return Linea({{1, codigo},
                  {8, nombre},
                  {58, QStringLiteral("Consejería de Salud")},
                  {108, localidad},
                  {161, QStringLiteral("01")},
                  {163, codLocalidad},
                  {171, codArea},
                  {179, codArea + QStringLiteral("01")},
                  {187, demarcacion}});
}

class CatalogoPrueba
{
public:
    CatalogoPrueba()
    {
        // The subfolder must exist first, because EscribeBytes only opens files and never creates
        // folders.
        QDir().mkpath(RutaFicheros());
        // The map is filled before writing, so Lineas() answers for every file from the start;
        // Escribe stores the same lines again as it writes each one.
        m_lineas = LineasMinimas();
        for (auto it = m_lineas.cbegin(); it != m_lineas.cend(); ++it)
            Escribe(it.key(), it.value());
        EscribeTextoPlano(QStringLiteral("FicheroTexto.txt"),
                          QStringLiteral("Convocatoria 2024\r\nSanitarios Locales\r\n"));
        EscribeConf(QStringLiteral("<Configuracion Nombre=\"Concurso de Sanitarios Locales\">"
                                   "<Gaceta><Texto>BOJA n.º 1</Texto></Gaceta></Configuracion>"));
    }

    QString Carpeta() const { return m_dir.path(); }
    QString RutaFicheros() const { return m_dir.path() + QStringLiteral("/ficheros/"); }
    // An unknown file gives an empty list.
    QStringList Lineas(const QString& fichero) const { return m_lineas.value(fichero); }

    // Writes `lineas` scrambled, each ended by CR LF.
    void Escribe(const QString& fichero, const QStringList& lineas)
    {
        // The plain lines are kept even if the file then cannot be opened, so Lineas() may
        // describe a file that was never written.
        m_lineas[fichero] = lineas;
        QByteArray bytes;
        for (const QString& l : lineas)
            bytes += pagina_codigo::AWindows1252(CifraLinea(l)) + "\r\n";
        EscribeBytes(fichero, bytes);
    }
    void EscribeBytes(const QString& fichero, const QByteArray& bytes)
    {
        QFile f(RutaFicheros() + fichero);
        // When the file cannot be opened, nothing is written and no error is reported.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    void EscribeTextoPlano(const QString& fichero, const QString& texto)
    {
        EscribeBytes(fichero, pagina_codigo::AWindows1252(texto));
    }
    void EscribeConf(const QString& xml)
    {
        // Unlike the catalog files, conf.xml sits at the folder root and is written in UTF-8.
        QFile f(Carpeta() + QStringLiteral("/conf.xml"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(xml.toUtf8());
    }
    // Only the file is removed; m_lineas keeps its lines, so Lineas() still returns them.
    void Borra(const QString& fichero) { QFile::remove(RutaFicheros() + fichero); }

    // Five bodies: A10001 and B20002 with posts in the calls, X00003 of group "X", A100 (four
    // characters, so its keys are the five-character codes shared with the offers) and C30005
    // without links. Three groups: A, B, C.
    static QMap<QString, QStringList> LineasMinimas()
    {
        // Keys are the file names under "ficheros"; values are the plain lines before scrambling.
        QMap<QString, QStringList> l;
        l[QStringLiteral("F0001.enc")] = {QStringLiteral("04Almería"), QStringLiteral("18Granada"),
                                          QStringLiteral("29Málaga")};
        l[QStringLiteral("F0002.enc")] = {QStringLiteral("04Almería"), QStringLiteral("18Granada")};
        l[QStringLiteral("F0003.enc")] = {QStringLiteral("04001Abla"), QStringLiteral("04013Almería"),
                                          QStringLiteral("18087Granada"), QStringLiteral("04002Abrucena")};
        // A body's code is six characters: "A100" is padded with two blanks before its name.
        l[QStringLiteral("F0004.enc")] = {
            QStringLiteral("A10001Medicina de Familia"), QStringLiteral("B20002Enfermería"),
            QStringLiteral("X00003Sin plazas"), QStringLiteral("A100  Farmacia"),
            QStringLiteral("C30005Auxiliares")};
        l[QStringLiteral("F0005.enc")] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        // Code in columns 1-3, name from column 4, then two-character fields at columns 53 and 61.
        l[QStringLiteral("F0006.enc")] = {Linea({{1, QStringLiteral("001")},
                                                 {4, QStringLiteral("Consejería de Salud")},
                                                 {53, QStringLiteral("01")},
                                                 {61, QStringLiteral("04")}}),
                                          Linea({{1, QStringLiteral("002")},
                                                 {4, QStringLiteral("Consejería de Igualdad")},
                                                 {53, QStringLiteral("02")},
                                                 {61, QStringLiteral("18")}})};
        l[QStringLiteral("F0007.enc")] = {QStringLiteral("00001A"), QStringLiteral("00009A"),
                                          QStringLiteral("00002B")};
        // Call code, then the six-character body code. The A100 body is right-aligned as "  A100",
        // and call 00099 appears in no F0009 line.
        l[QStringLiteral("F0008.enc")] = {QStringLiteral("00001A10001"), QStringLiteral("00002A10001"),
                                          QStringLiteral("00003B20002"), QStringLiteral("00009  A100"),
                                          QStringLiteral("00099A10001")};
        l[QStringLiteral("F0009.enc")] = {
            LineaConvocatoria(QStringLiteral("00001A1"), QStringLiteral("Médico de EBAP"),
                              QStringLiteral("Abla"), QStringLiteral("0400100"), QStringLiteral("01")),
            LineaConvocatoria(QStringLiteral("00002A1"), QStringLiteral("Médico de EBAP"),
                              QStringLiteral("Almería"), QStringLiteral("0401300"), QStringLiteral("02")),
            LineaConvocatoria(QStringLiteral("00003B2"), QStringLiteral("Enfermero"),
                              QStringLiteral("Granada"), QStringLiteral("1808700"), QStringLiteral("77")),
            LineaConvocatoria(QStringLiteral("00009"), QStringLiteral("Farmacéutico A4"),
                              QStringLiteral("Abrucena"), QStringLiteral("0400200"), QStringLiteral("01"))};
        l[QStringLiteral("F0010.enc")] = {
            LineaConvocatoria(QStringLiteral("00001A1"), QStringLiteral("Médico de EBAP (R)"),
                              QStringLiteral("Abla"), QStringLiteral("0400100"), QStringLiteral("01")),
            LineaConvocatoria(QStringLiteral("00009"), QStringLiteral("Farmacéutico A4 (R)"),
                              QStringLiteral("Abrucena"), QStringLiteral("0400200"), QStringLiteral("02"))};
        // Of these codes, 00077 appears in no F0009 line.
        l[QStringLiteral("F0011.enc")] = {QStringLiteral("00001"), QStringLiteral("00009"),
                                          QStringLiteral("00077")};
        l[QStringLiteral("F0012.enc")] = {QStringLiteral("00009")};
        // Only these names go through ComoCp850, so they are stored as a code page 850 file would
        // read under Windows-1252.
        l[QStringLiteral("F0013.enc")] = {Linea({{1, QStringLiteral("01")},
                                                 {3, QStringLiteral("01")},
                                                 {5, ComoCp850(QStringLiteral("Almería Centro"))},
                                                 {55, QStringLiteral("04")},
                                                 {57, QStringLiteral("001")}}),
                                          Linea({{1, QStringLiteral("02")},
                                                 {3, QStringLiteral("02")},
                                                 {5, ComoCp850(QStringLiteral("Alpujarra Ñ"))},
                                                 {55, QStringLiteral("18")},
                                                 {57, QStringLiteral("002")}})};
        // Region code at column 1 and province code at column 3, then the name; names here are
        // stored as plain Windows-1252.
        l[QStringLiteral("F0014.enc")] = {Linea({{1, QStringLiteral("01")},
                                                 {3, QStringLiteral("04")},
                                                 {5, QStringLiteral("Distrito Almería")}}),
                                          Linea({{1, QStringLiteral("02")},
                                                 {3, QStringLiteral("18")},
                                                 {5, QStringLiteral("Área Sur de Granada")}})};
        l[QStringLiteral("F0015.enc")] = {QStringLiteral("01NServicio activo"),
                                          QStringLiteral("02SExcedencia")};
        l[QStringLiteral("F0016.enc")] = {QStringLiteral("010401300"), QStringLiteral("021808700")};
        return l;
    }

private:
    // Declared before m_lineas; the constructor body uses its path to create the subfolder before
    // any file is written.
    QTemporaryDir m_dir;
    QMap<QString, QStringList> m_lineas;
};

} // namespace marbel::pruebas
