#include <QVariant>
#include <limits>

#include "AnalizadorFiltro.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// The columns of the table the expressions are read against.
class Columnas final : public ColumnasFiltro
{
public:
    static inline const QStringList kNombres = {"Cod", "Nombre", "Orden", "Fecha Alta", "Año"};

    int Columna(QStringView nombre) const override
    {
        for (int i = 0; i < kNombres.size(); ++i)
            if (nombre.compare(kNombres[i], Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    bool EsTexto(int columna) const override { return kNombres[columna] != u"Orden"; }
};

// The tree in one line: Y(...) and O(...) for the groups; a comparison as field, operator and
// literal (quoted when it was), then {eN} when the literal reads as an integer or {rN} as another
// number. "?" for a field left unresolved.
QString Describe(const ExpresionFiltro& e)
{
    if (e.tipo != ExpresionFiltro::Tipo::Comparacion) {
        QStringList hijos;
        for (const auto& h : e.hijos) hijos << Describe(h);
        return (e.tipo == ExpresionFiltro::Tipo::Y ? "Y(" : "O(") + hijos.join(", ") + ")";
    }
    static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
    QString s = e.campo >= 0 ? Columnas::kNombres.value(e.campo, "!") : "?";
    s += kOps[int(e.op)];
    s += e.literalTexto ? "'" + e.texto + "'" : e.texto;
    if (e.esEntero)
        s += QString("{e%1}").arg(e.entero) + (e.real == double(e.entero) ? "" : "{real distinto}");
    else if (e.esNumero)
        s += QString("{r%1}").arg(e.real);
    return s;
}

// The tree read from `texto`, or "fallo N: description".
QString Lee(const QString& texto, const ColumnasFiltro* columnas)
{
    ExpresionFiltro e;
    if (const auto f = AnalizadorFiltro::Analiza(texto, &e, columnas))
        return QString("fallo %1: %2").arg(f->Numero()).arg(f->Descripcion());
    return Describe(e);
}

QString NoValida(const QString& texto, int posicion, const QString& motivo)
{
    return QString("fallo %1: La expresión \"%2\" no es válida (posición %3): %4.")
        .arg(fallos::ArgumentoNoValido)
        .arg(texto)
        .arg(posicion)
        .arg(motivo);
}

const QString kSinOperador = "se esperaba un operador (=, <>, <, <=, >, >=)";
const QString kSinValor = "se esperaba un texto entre comillas simples o un número";

// A row of the table: Orden is a 64-bit field, null when never set.
struct Fila
{
    QString cod;
    QString nombre;
    QVariant orden;
};

} // namespace

Q_DECLARE_METATYPE(Fila)

class TestExpresionFiltro : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the parser builds, with the table's columns and without them (as when an expression is
    // only checked): without them no name is resolved and every quoted literal is tried as a number.
    void acepta_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("conColumnas");
        QTest::addColumn<QString>("sinColumnas");
        QTest::newRow("todos los operadores")
            << "Orden=1 OR Orden<>2 OR Orden<3 OR Orden<=4 OR Orden>5 OR Orden>=6"
            << "O(Orden=1{e1}, Orden<>2{e2}, Orden<3{e3}, Orden<=4{e4}, Orden>5{e5}, Orden>=6{e6})"
            << "O(?=1{e1}, ?<>2{e2}, ?<3{e3}, ?<=4{e4}, ?>5{e5}, ?>=6{e6})";
        QTest::newRow("nombre y palabras en cualquier caso")
            << "orden=1 aNd ORDEN=2 oR oRdEn=3" << "O(Y(Orden=1{e1}, Orden=2{e2}), Orden=3{e3})"
            << "O(Y(?=1{e1}, ?=2{e2}), ?=3{e3})";
        QTest::newRow("and antes que or, cadenas planas")
            << "Orden=1 OR Orden=2 AND Orden=3 AND Orden=4 OR Orden=5"
            << "O(Orden=1{e1}, Y(Orden=2{e2}, Orden=3{e3}, Orden=4{e4}), Orden=5{e5})"
            << "O(?=1{e1}, Y(?=2{e2}, ?=3{e3}, ?=4{e4}), ?=5{e5})";
        QTest::newRow("parentesis cambian la precedencia y no dejan nodo")
            << "((Orden=1 OR Orden=2))AND(Orden=3)" << "Y(O(Orden=1{e1}, Orden=2{e2}), Orden=3{e3})"
            << "Y(O(?=1{e1}, ?=2{e2}), ?=3{e3})";
        QTest::newRow("and pegado a la comilla") << "Cod='a'AND Orden=1" << "Y(Cod='a', Orden=1{e1})"
                                                 << "Y(?='a', ?=1{e1})";
        QTest::newRow("signos y decimales")
            << "Orden=-3 OR Orden=+4 OR Orden>2.5 OR Orden<.5 OR Orden=3."
            << "O(Orden=-3{e-3}, Orden=+4{e4}, Orden>2.5{r2.5}, Orden<.5{r0.5}, Orden=3.{r3})"
            << "O(?=-3{e-3}, ?=+4{e4}, ?>2.5{r2.5}, ?<.5{r0.5}, ?=3.{r3})";
        QTest::newRow("entero fuera de 64 bits se lee como real")
            << "Orden<9223372036854775808" << "Orden<9223372036854775808{r9.22337e+18}"
            << "?<9223372036854775808{r9.22337e+18}";
        QTest::newRow("numero entre comillas contra campo numerico")
            << "Orden=' 12 '" << "Orden=' 12 '{e12}" << "?=' 12 '{e12}";
        QTest::newRow("texto entre comillas contra campo numerico") << "Orden='x'" << "Orden='x'" << "?='x'";
        QTest::newRow("numero entre comillas contra campo de texto")
            << "Cod='12'" << "Cod='12'" << "?='12'{e12}";
        QTest::newRow("numero desnudo contra campo de texto") << "Cod=12" << "Cod=12{e12}" << "?=12{e12}";
        QTest::newRow("comillas dobladas") << "Nombre='''' OR Nombre='a''''b' OR Nombre=''"
                                           << "O(Nombre=''', Nombre='a''b', Nombre='')"
                                           << "O(?=''', ?='a''b', ?='')";
        QTest::newRow("palabras y signos dentro de las comillas")
            << "Nombre='x AND (y OR [z]) = 1'" << "Nombre='x AND (y OR [z]) = 1'" << "?='x AND (y OR [z]) = 1'";
        QTest::newRow("comodines sin significado") << "Nombre='Sev%' OR Nombre='*illa' OR Nombre='_'"
                                                   << "O(Nombre='Sev%', Nombre='*illa', Nombre='_')"
                                                   << "O(?='Sev%', ?='*illa', ?='_')";
        QTest::newRow("corchetes con blancos") << "[Fecha Alta]='01/09/2005' AND [ orden ]>=1"
                                               << "Y(Fecha Alta='01/09/2005', Orden>=1{e1})"
                                               << "Y(?='01/09/2005', ?>=1{e1})";
        QTest::newRow("nombre no ASCII") << "año='2024'" << "Año='2024'" << "?='2024'{e2024}";
        QTest::newRow("tabuladores y saltos de linea") << "\tCod\r\n=\n'x'\t" << "Cod='x'" << "?='x'";
        QTest::newRow("igualdad sencilla con tabuladores") << " \tCod\t= 'x' " << "Cod='x'" << "?='x'";
    }

    void acepta()
    {
        QFETCH(QString, texto);
        QFETCH(QString, conColumnas);
        QFETCH(QString, sinColumnas);
        const Columnas columnas;
        QCOMPARE(Lee(texto, &columnas), conColumnas);
        QCOMPARE(Lee(texto, nullptr), sinColumnas);
    }

    // Refusals say where the reading stopped (1-based) and why, with the table's columns or without.
    void rechaza_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("posicion");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("vacia") << "" << 1 << "falta una comparación";
        QTest::newRow("solo blancos") << "   " << 4 << "falta una comparación";
        QTest::newRow("like") << "Nombre LIKE 'Sev%'" << 8 << kSinOperador;
        QTest::newRow("like en minusculas") << "Nombre like '*illa'" << 8 << kSinOperador;
        QTest::newRow("doble igual") << "Orden == 1" << 8 << kSinValor;
        QTest::newRow("distinto a lo C") << "Orden != 1" << 7 << kSinOperador;
        QTest::newRow("menor o igual al reves") << "Orden =< 1" << 8 << kSinValor;
        QTest::newRow("sin operador al final") << "Orden" << 6 << kSinOperador;
        QTest::newRow("sin valor al final") << "Orden=" << 7 << "falta el valor";
        QTest::newRow("texto sin comillas") << "Nombre=Sevilla" << 8 << kSinValor;
        QTest::newRow("solo un signo") << "Orden=-" << 7 << kSinValor;
        QTest::newRow("exponente") << "Orden=1e3" << 7 << kSinValor;
        QTest::newRow("hexadecimal") << "Orden=0x10" << 7 << kSinValor;
        QTest::newRow("numero pegado a and") << "Orden=1AND Orden=2" << 7 << kSinValor;
        QTest::newRow("dos puntos decimales") << "Orden=1.2.3" << 12 << "número no válido";
        QTest::newRow("comilla sin cerrar") << "Nombre='Sevilla" << 16 << "falta la comilla de cierre";
        QTest::newRow("comilla doblada al final") << "Nombre='It''" << 13 << "falta la comilla de cierre";
        QTest::newRow("corchete sin cerrar") << "[Fecha Alta='x'" << 1 << "falta \"]\"";
        QTest::newRow("corchetes vacios") << "[ ]='x'" << 1 << "falta el nombre del campo";
        QTest::newRow("nombre con cifra delante") << "1Cod='x'" << 1 << "se esperaba el nombre de un campo";
        QTest::newRow("sin nombre") << "='x'" << 1 << "se esperaba el nombre de un campo";
        QTest::newRow("and como nombre") << "and='x'" << 1 << "se esperaba el nombre de un campo";
        QTest::newRow("or repetido") << "Orden=1 OR OR Orden=2" << 12 << "se esperaba el nombre de un campo";
        QTest::newRow("and al final") << "Orden=1 AND" << 12 << "falta una comparación";
        QTest::newRow("and pegado al nombre") << "Orden=1 ANDOrden=2" << 9 << "sobra texto";
        QTest::newRow("dos literales") << "Nombre='a' 'b'" << 12 << "sobra texto";
        QTest::newRow("parentesis de mas") << "Orden=1)" << 8 << "sobra texto";
        QTest::newRow("parentesis de menos") << "((Orden=1)" << 11 << "falta \")\"";
    }

    void rechaza()
    {
        QFETCH(QString, texto);
        QFETCH(int, posicion);
        QFETCH(QString, motivo);
        const Columnas columnas;
        QCOMPARE(Lee(texto, &columnas), NoValida(texto, posicion, motivo));
        QCOMPARE(Lee(texto, nullptr), NoValida(texto, posicion, motivo));
    }

    // A name the columns do not have stops the reading where it is read, before anything after it
    // is looked at; without columns the same text may be taken.
    void campoDesconocido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("conColumnas");
        QTest::addColumn<QString>("sinColumnas");
        const QString kOtro = QString("fallo %1: No se encuentra el campo \"%2\" en la tabla.")
                                  .arg(fallos::CampoNoEncontrado);
        QTest::newRow("igualdad sencilla") << "Otro='x'" << kOtro.arg("Otro") << "?='x'";
        QTest::newRow("entre corchetes, recortado") << "[ otro campo ]=1" << kOtro.arg("otro campo")
                                                    << "?=1{e1}";
        QTest::newRow("antes que la comilla sin cerrar") << "Otro='x" << kOtro.arg("Otro")
                                                         << NoValida("Otro='x", 8, "falta la comilla de cierre");
        QTest::newRow("antes que el operador que falta") << "Orden=1 AND Otro" << kOtro.arg("Otro")
                                                         << NoValida("Orden=1 AND Otro", 17, kSinOperador);
        QTest::newRow("despues de un error") << "Orden=x AND Otro=1" << NoValida("Orden=x AND Otro=1", 7, kSinValor)
                                             << NoValida("Orden=x AND Otro=1", 7, kSinValor);
    }

    // The same check as acepta(), over its own table.
    void campoDesconocido() { acepta(); }

    // The evaluator against one row, handed over cell by cell: how numbers and texts meet.
    void evalua_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<Fila>("fila");
        QTest::addColumn<bool>("cumple");
        const Fila diez{"10", "Sevilla", qlonglong(3)};
        const Fila sinOrden{" 10 ", "Sev%", QVariant()};
        const Fila mayor{"diez", "ávila", qlonglong(std::numeric_limits<qint64>::max())};
        QTest::newRow("numero desnudo contra texto numerico") << "Cod>9" << diez << true;
        QTest::newRow("texto numerico con blancos") << "Cod=10" << sinOrden << true;
        QTest::newRow("entre comillas se compara como texto") << "Cod>'9'" << diez << false;
        QTest::newRow("texto no numerico contra numero") << "Cod>10" << mayor << true;
        QTest::newRow("texto no numerico no es igual al numero") << "Cod=10" << mayor << false;
        QTest::newRow("real contra entero") << "Orden>2.5" << diez << true;
        QTest::newRow("real igual a entero") << "Orden=3.0" << diez << true;
        QTest::newRow("entero entre comillas") << "Orden<'4'" << diez << true;
        QTest::newRow("texto contra campo numerico no cumple nada") << "Orden<>'x'" << diez << false;
        QTest::newRow("nulo no es igual") << "Orden=0" << sinOrden << false;
        QTest::newRow("nulo tampoco es distinto") << "Orden<>1" << sinOrden << false;
        QTest::newRow("limite de 64 bits se compara como real")
            << "Orden<9223372036854775808" << mayor << false;
        QTest::newRow("mayusculas") << "Nombre='SEVILLA'" << diez << true;
        QTest::newRow("mayusculas acentuadas") << "Nombre='ÁVILA'" << mayor << true;
        QTest::newRow("porcentaje literal no casa con otro texto") << "Nombre='Sev%'" << diez << false;
        QTest::newRow("porcentaje literal casa consigo") << "Nombre='sev%'" << sinOrden << true;
        QTest::newRow("or con un nulo") << "Orden=3 OR Nombre='Sev%'" << sinOrden << true;
        QTest::newRow("and con un nulo") << "Nombre='Sev%' AND Orden>=0" << sinOrden << false;
        QTest::newRow("grupos") << "(Cod='x' OR Cod='10') AND (Orden<1 OR Orden>2)" << diez << true;
    }

    void evalua()
    {
        QFETCH(QString, texto);
        QFETCH(Fila, fila);
        QFETCH(bool, cumple);
        const Columnas columnas;
        ExpresionFiltro e;
        QVERIFY2(!AnalizadorFiltro::Analiza(texto, &e, &columnas), qPrintable(Lee(texto, &columnas)));
        auto celda = [&](int campo) {
            CeldaFiltro c;
            if (campo == 0) c.texto = fila.cod;
            else if (campo == 1) c.texto = fila.nombre;
            else {
                c.esTexto = false;
                c.nula = fila.orden.isNull();
                c.numero = fila.orden.toLongLong();
            }
            return c;
        };
        QCOMPARE(e.Cumple(celda), cumple);
    }
};

MARBEL_TEST_MAIN(TestExpresionFiltro)
#include "TestExpresionFiltro.moc"
