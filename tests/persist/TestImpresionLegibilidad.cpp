// Every barcode of a printed application is read back, from the printed PDF rendered at 300 and at
// 200 dpi (as the office scans it), as exactly the text that was encoded: the longest first-page
// record that a barcode holds, every letter of ISO-8859-1 the form can take, a page of 35 posts
// and a last page of 31.
#include <QTest>

#include "CodigoBarrasPDF417.h"
#include "ComprobacionesEntrada.h"
#include "ImpresionPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

// A text typed by the user, letter by letter, with what the barcode carries for each letter.
struct Letra
{
    const char16_t* tecleada;
    const char* impresa;
};

// Spanish text with its accents, "ñ", "º" and an "&", as long names and addresses have them.
const Letra kFrase[] = {
    {u"C", "C"}, {u"/", "/"},  {u" ", " "}, {u"N", "N"}, {u"u", "u"}, {u"e", "e"},  {u"s", "s"}, {u"t", "t"},
    {u"r", "r"}, {u"a", "a"},  {u" ", " "}, {u"S", "S"}, {u"e", "e"}, {u"ñ", "&n"}, {u"o", "o"}, {u"r", "r"},
    {u"a", "a"}, {u" ", " "},  {u"d", "d"}, {u"e", "e"}, {u" ", " "}, {u"Á", "&A"}, {u"f", "f"}, {u"r", "r"},
    {u"i", "i"}, {u"c", "c"},  {u"a", "a"}, {u" ", " "}, {u"&", " "}, {u" ", " "},  {u"J", "J"}, {u"o", "o"},
    {u"s", "s"}, {u"é", "&e"}, {u" ", " "}, {u"M", "M"}, {u"ª", "."}, {u" ", " "},  {u"2", "2"}, {u"º", "."},
    {u" ", " "}, {u"B", "B"},  {u"-", "-"}, {u"1", "1"}, {u"4", "4"}, {u",", ","},  {u" ", " "},
};

// The first `n` letters of the phrase, repeated as needed: as typed, and as printed.
std::pair<QString, QByteArray> Frase(int n)
{
    QString tecleada;
    QByteArray impresa;
    const int letras = int(std::size(kFrase));
    for (int i = 0; i < n; ++i) {
        tecleada += QString::fromUtf16(kFrase[i % letras].tecleada);
        impresa += kFrase[i % letras].impresa;
    }
    return {tecleada, impresa};
}

// The fields of the record that take free text, in the record's order (field number, control).
const std::pair<int, const char*> kCamposLibres[] = {
    {2, "txtApellido1"},
    {3, "txtApellido2"},
    {4, "txtNombre"},
    {10, "txtConyuApellido1"},
    {11, "txtCOnyuApellido2"},
    {12, "txtConyuNombre"},
    {14, "txtTipoDisc"},
    {15, "txtAdaptaciones"},
    {16, "txtDomicilio"},
    {17, "txtLocalidad"},
    {22, "txtNRP"},
    {24, "txtSitAdm"},
    {27, "txtSS"},
    {32, "txtLocaDest"},
    {33, "txtDemarDest"},
};

// An application with every field of the record filled: each free text field `n` letters of the
// phrase (the first one `extra` more), the others at their longest. Returns the record as the
// barcode carries it.
QByteArray LlenaRegistro(RegistroSolicitud& r, int n, int extra = 0)
{
    using Tipo = CampoSolicitud::Tipo;
    const auto control = [&](const char* nombre, Tipo tipo) -> CampoSolicitud& {
        if (!r.Control(QString::fromLatin1(nombre))) {
            CampoSolicitud c;
            c.control = QString::fromLatin1(nombre);
            c.tipo = tipo;
            r.campos.push_back(c);
        }
        return *r.Control(QString::fromLatin1(nombre));
    };
    QList<QByteArray> campos(38);
    for (const auto& [numero, nombre] : kCamposLibres) {
        const auto [tecleada, impresa] = Frase(numero == 2 ? n + extra : n);
        control(nombre, Tipo::Texto).texto = tecleada;
        campos[numero - 1] = impresa;
    }
    const auto texto = [&](int numero, const char* nombre, const char* valor) {
        control(nombre, Tipo::Texto).texto = QString::fromLatin1(valor);
        campos[numero - 1] = valor;
    };
    texto(5, "txtDNI", "12345678Z");
    texto(7, "txtTelefono", "954123456789012");
    texto(9, "txtDNIConyuge", "87654321X");
    texto(19, "txtCP", "41710");
    const auto fecha = [&](int numero, const char* nombre, const char* valor, const char* impresa) {
        control(nombre, Tipo::Texto).texto = QString::fromLatin1(valor);
        campos[numero - 1] = impresa;
    };
    fecha(6, "txtFecNacimiento", "03/04/2001", "20010403");
    fecha(25, "txtFechaSit", "15/06/2019", "20190615");
    fecha(38, "txtFecPosesion", "01/02/2010", "20100201");
    const auto lista = [&](int numero, const char* nombre, const char* codigo) {
        control(nombre, Tipo::Lista).valor = QString::fromLatin1(codigo);
        campos[numero - 1] = codigo;
    };
    lista(18, "cboProvincia", "41");
    lista(20, "cboCuerpo", "A5");
    lista(21, "cboGrupo", "A");
    lista(29, "cboProvinciasReg", "04");
    lista(30, "cboAreaReg", "02");
    lista(31, "cboZBSReg", "03");
    lista(35, "cboPrefLocalidad", "04079");
    lista(36, "cboPrefProvincia", "03");
    lista(37, "cboPrefArea", "02");
    // "Other" situation: its text is the typed one.
    control("cboSituaciones", Tipo::Lista).columnas = QStringList{"08", "Otra", "1"};
    const auto opcion = [&](const char* nombre, bool marcada) {
        control(nombre, Tipo::Opcion).marcado = marcada;
    };
    for (const char* o : {"optForzoso", "optPetConyugeSi", "optDiscSi", "optActivo", "OptSi", "optSSRedsa",
                          "optDefinitivo", "optReingesoSi"})
        opcion(o, true);
    for (const char* o : {"optVoluntario", "optPetConyugeNo", "optDiscNo", "optOtras", "OptNo"})
        opcion(o, false);
    for (int i : {1, 8, 13, 34})
        campos[i - 1] = "S";
    campos[22] = "A";
    campos[25] = "S";
    campos[27] = "D";
    return campos.join('|') + '|';
}

QByteArray TextoPrimeraPagina(const QByteArray& registro)
{
    return "U" + kClaveImpresa + "P001" + registro;
}

// The most letters of the phrase in each free text field for which the first page's barcode can be
// made, found by halving.
int LetrasQueCaben()
{
    int cabe = 0, noCabe = 2000;
    while (noCabe - cabe > 1) {
        const int n = (cabe + noCabe) / 2;
        RegistroSolicitud r = RegistroImpresion();
        (CodigoBarrasPDF417(TextoPrimeraPagina(LlenaRegistro(r, n))).EsValido() ? cabe : noCabe) = n;
    }
    return cabe;
}

// Then the most letters more in the first field.
int LetrasMasQueCaben(int n)
{
    int extra = 0;
    for (;;) {
        RegistroSolicitud r = RegistroImpresion();
        if (!CodigoBarrasPDF417(TextoPrimeraPagina(LlenaRegistro(r, n, extra + 1))).EsValido()) return extra;
        ++extra;
    }
}

QList<QByteArray> Todos(const QList<QList<QByteArray>>& porPagina)
{
    QList<QByteArray> todos;
    for (const auto& p : porPagina)
        todos << p;
    return todos;
}

} // namespace

class TestImpresionLegibilidad : public QObject
{
    Q_OBJECT

    int m_letras = 0;
    int m_extra = 0;

private Q_SLOTS:
    void initTestCase()
    {
        if (!HayLectorPdf()) QSKIP("poppler-utils (pdftoppm) no está instalado");
        m_letras = LetrasQueCaben();
        m_extra = LetrasMasQueCaben(m_letras);
        RegistroSolicitud r = RegistroImpresion();
        qInfo("Primera hoja más larga: %d letras en cada uno de los 15 campos de texto libre (+%d en el "
              "primero), "
              "%d bytes",
              m_letras, m_extra, int(TextoPrimeraPagina(LlenaRegistro(r, m_letras, m_extra)).size()));
        // The boundary is the symbol's (10 columns, 90 rows), not a short text.
        QVERIFY(m_letras > 30);
    }

    void seLeeLoImpreso_data()
    {
        QTest::addColumn<int>("ppp");
        QTest::addColumn<int>("letras"); // -1: the longest record; otherwise letters a free field
        QTest::addColumn<int>("plazas");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("nombreImpreso");
        const QString latin1 = QStringLiteral("ÑÁÉÍÓÚÜÂÀÇ ñáéíóúüâèç ºª·¿?¡!\"& ß«»£ÿ");
        const QByteArray latin1Impreso =
            "&N&A&E&I&O&U&U&A&AC &n&a&e&i&o&u&u&a&ec ...    '  \xdf\xab\xbb\xa3\xff";
        for (int ppp : {300, 200}) {
            QTest::addRow("primera hoja más larga, %d ppp", ppp)
                << ppp << -1 << 0 << QString() << QByteArray();
            QTest::addRow("35 y 31 plazas por hoja, %d ppp", ppp)
                << ppp << 10 << 66 << QString() << QByteArray();
            QTest::addRow("letras latin-1, %d ppp", ppp) << ppp << 5 << 3 << latin1 << latin1Impreso;
            // What the form leaves of letters the barcode cannot carry: the same in print and symbol.
            QTest::addRow("letras fuera de latin-1, %d ppp", ppp)
                << ppp << 5 << 1 << TextoImprimible(QStringLiteral("Łukasz Nguyễn €")) << QByteArray("Lukasz Nguy&en EUR");
        }
    }
    void seLeeLoImpreso()
    {
        QFETCH(int, ppp);
        QFETCH(int, letras);
        QFETCH(int, plazas);
        QFETCH(QString, nombre);
        QFETCH(QByteArray, nombreImpreso);
        ImpresionPrueba p;
        QByteArray registro =
            letras < 0 ? LlenaRegistro(p.registro, m_letras, m_extra) : LlenaRegistro(p.registro, letras);
        if (!nombre.isEmpty()) {
            p.registro.Control("txtNombre")->texto = nombre;
            QList<QByteArray> campos = registro.split('|');
            campos[3] = nombreImpreso;
            registro = campos.join('|');
        }
        AnadePlazas(p.registro.rsSolVacantes, plazas, true);
        AnadePlazas(p.registro.rsSolResultas, plazas);
        const SolicitudImpresa s = p.ImprimeYLee(ppp);
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));

        QList<QByteArray> esperados{TextoPrimeraPagina(registro)};
        // 66 posts: 35, then the 31 left (no more than 31 on the last page).
        QList<std::pair<int, int>> paginas;
        if (plazas == 66)
            paginas = {{1, 35}, {36, 66}};
        else if (plazas > 0)
            paginas = {{1, plazas}};
        for (bool vacantes : {true, false})
            for (int i = 0; i < paginas.size(); ++i)
                esperados << TextoPaginaPlazas(vacantes, i + 1, paginas[i].first, paginas[i].second);
        QCOMPARE(Todos(s.codigos), esperados);
    }

    // One letter more than the barcode holds: the application is saved, but not printed without
    // the barcode the office reads; the user is told why.
    void primeraHojaQueNoCabe()
    {
        ImpresionPrueba p;
        LlenaRegistro(p.registro, m_letras, m_extra + 1);
        const ResultadoGuardado r = p.Imprime();
        QVERIFY(r.guardado);
        QVERIFY(!r.impreso);
        QVERIFY2(r.error.contains(QStringLiteral("código de barras de la primera hoja")),
                 qPrintable(r.error));
        QVERIFY2(r.error.contains(QStringLiteral("Acorte los textos más largos")), qPrintable(r.error));
        QVERIFY(!QFile::exists(p.pdf));
        QVERIFY(!p.guardado.HayImpresionAbierta());
        QCOMPARE(QDir(p.carpeta.RutaTemp()).entryList({"*.bmp"}, QDir::Files), QStringList());

        // A draft has no barcode: it prints.
        p.parametros.borrador = true;
        const ResultadoGuardado b = p.Imprime();
        QVERIFY2(b.impreso, qPrintable(b.error));
    }
};

MARBEL_TEST_MAIN(TestImpresionLegibilidad)
#include "TestImpresionLegibilidad.moc"
