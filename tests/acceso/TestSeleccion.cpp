/*
 * Tests CuentaSolicitudes and frmSeleccion. CuentaSolicitudes fills
 * sesion.tablas.rsSolicitudesUsuario from the saved application files of one DNI in RutaTemp.
 * frmSeleccion lists those rows and lets the user load, delete or start an application. Entorno
 * builds a temporary program folder and a session whose message service follows a script. In that
 * session every modal form is accepted unshown, and AbreSolicitud only records the file it was
 * given. Seleccion always counts first and builds the form after, because the form lists the rows
 * already in rsSolicitudesUsuario.
 */
#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ListaDatos.h"
#include "Recordset.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "Solicitudes.h"
#include "TestMain.h"
#include "frmSeleccion.h"

using namespace marbel;
using Icono = ServicioMensajes::Icono;
using Botones = ServicioMensajes::Botones;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

const QString Dni = "12345678Z";
// Saved applications of Dni: a known body, a short body code ("_" in front, which the catalog
// does not have), a code with a quote, and the extension in capitals; the last with the NIF's
// letter in lower case, as a file copied by hand may have it.
const QString Medicos = "12345678ZA110010A.doc";
// The characters at 9..14 hold the padded code "__3040", 15 holds "0" and 16 the group "B". That
// makes 17 characters before the extension, and the list file keeps those 17 with ".xml".
const QString Corto = "12345678Z__30400B.DOC";
const QString Comilla = "12345678zO'BRIE0C.Doc";
// Not Dni's saved applications (nor are the list files of the three above).
const QStringList Ajenos = {
    "12345678YA110010A.doc",   // another letter
    "87654321XA110010A.doc",   // another DNI
    "12345678ZA11000A.doc",    // 20 characters
    "12345678ZA1100100A.doc",  // 22 characters
    "12345678ZA110010A.docx",  // another extension
    "12345678ZA110010A.doc.b", // a copy
};

// A tiny body catalog. "3040" (4 characters) and "C1234" (5) only match names that pad them with
// "_" to 6. "A11000" differs from "A11001" in one digit only.
RecordsetPtr Cuerpos()
{
    RecordsetPtr rs = Recordset::Crea();
    rs->AppendField("CodCuerpo", Recordset::adVarChar, 6);
    rs->AppendField("DescCuerpo", Recordset::adVarChar, 100);
    rs->AppendField("Grupo", Recordset::adVarChar, 1);
    rs->Open();
    const QStringList filas[] = {{"A11000", "Otros"},
                                 {"A11001", "Médicos de Familia"},
                                 {"3040", "Enfermería"},
                                 {"C1234", "Celadores"},
                                 {"O'BRIE", "Con comilla"}};
    for (const QStringList& f : filas) {
        rs->AddNew();
        rs->SetValue("CodCuerpo", f[0]);
        rs->SetValue("DescCuerpo", f[1]);
        // Grupo is the code's first character, so "3040" gets "3". The expected list rows take
        // their group from the file name instead.
        rs->SetValue("Grupo", f[0].left(1));
        rs->Update();
    }
    return rs;
}

// Creates or truncates the file with one byte. QVERIFY2 returns from Toca only, so a failed open
// is recorded but the caller goes on.
void Toca(const QString& ruta)
{
    QFile f(ruta);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(ruta));
    f.write("x");
}

// A program folder whose RutaTemp holds Dni's three saved applications (each with its list file)
// and files that are not; a session with a small rsCuerpos.
struct Entorno
{
    // Members are built in declaration order. dir and mensajes come before sesion, which takes
    // dir's path and a reference to mensajes.
    QTemporaryDir dir;
    ServicioMensajesGuion mensajes;
    Sesion sesion{dir.path(), mensajes};
    QStringList modales;  // the forms shown modally, by object name
    QStringList abiertas; // FicheroSolicitud at each AbreSolicitud

    Entorno()
    {
        // A fresh temporary folder does not have RutaTemp yet.
        QDir().mkpath(sesion.rutas.RutaTemp);
        for (const QString& f : {Medicos, Corto, Comilla}) {
            Toca(sesion.rutas.RutaTemp + f);
            // The list file of each application, e.g. "12345678ZA110010A.xml" for Medicos.
            Toca(sesion.rutas.RutaTemp + f.left(17) + ".xml");
        }
        for (const QString& f : Ajenos)
            Toca(sesion.rutas.RutaTemp + f);
        // A folder named like a saved application is not one.
        QDir().mkpath(sesion.rutas.RutaTemp + "12345678ZA110030D.doc");
        sesion.cat.rsCuerpos = Cuerpos();
        // Records the file each opened application has. It is an empty string for a new one.
        sesion.AbreSolicitud = [this](Sesion& s) { abiertas << s.solicitud.FicheroSolicitud; };
    }
    // Accepts every modal dialog at once without running it and records its object name. As a
    // result, frmProgreso never loads anything in these tests.
    MuestraModal Muestra()
    {
        return [this](QDialog& d) {
            modales << d.objectName();
            return int(QDialog::Accepted);
        };
    }
    bool Existe(const QString& nombre) const { return QFile::exists(sesion.rutas.RutaTemp + nombre); }
};

// Dni's rows of the list as "Fichero|DNI|Cuerpo|DescCuerpo|Grupo", sorted.
QStringList Filas(const RecordsetPtr& rs)
{
    // Sorting makes the comparison independent of the order in which the files were listed.
    QStringList filas;
    for (int i = 0; i < rs->RecordCount(); ++i) {
        QStringList campos;
        for (int c = 0; c < rs->FieldCount(); ++c)
            campos << rs->TextAt(i, c);
        filas << campos.join('|');
    }
    filas.sort();
    return filas;
}

struct Seleccion
{
    Entorno e;
    std::unique_ptr<frmSeleccion> f;
    ListaDatos* cbo = nullptr;
    QPushButton* cmdCargar = nullptr;
    QPushButton* cmdBorrar = nullptr;
    QPushButton* cmdNueva = nullptr;

    // `mas`: further saved applications of Dni, beyond those of the Entorno.
    explicit Seleccion(const QStringList& mas = {})
    {
        for (const QString& f : mas)
            Toca(e.sesion.rutas.RutaTemp + f);
        // Must run before the form is built, since the form shows the rows already counted.
        CuentaSolicitudes(e.sesion, Dni);
        f = std::make_unique<frmSeleccion>(e.sesion, e.Muestra());
        cbo = f->findChild<ListaDatos*>("cboSolicitudes");
        cmdCargar = f->findChild<QPushButton*>("cmdCargar");
        cmdBorrar = f->findChild<QPushButton*>("cmdBorrar");
        cmdNueva = f->findChild<QPushButton*>("cmdNueva");
        // Shown so that the later isVisible checks tell whether the form hid itself.
        f->show();
    }
    int Filas() const { return cbo->model()->rowCount(); }
};

// The enums are compared as ints so QCOMPARE needs no printer for them.
void CompruebaMensaje(const ServicioMensajesGuion::Mensaje& m, const QString& texto, const QString& titulo,
                      Icono icono, Botones botones)
{
    QCOMPARE(m.texto, texto);
    QCOMPARE(m.titulo, titulo);
    QCOMPARE(int(m.icono), int(icono));
    QCOMPARE(int(m.botones), int(botones));
}

} // namespace

class TestSeleccion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cuentaSoloLasDelUsuario()
    {
        Entorno e;
        // Exactly three are counted. The Ajenos, the .xml list files and the folder named like an
        // application are all left out. Comilla is counted despite its lower-case "z" and
        // mixed-case extension.
        QCOMPARE(CuentaSolicitudes(e.sesion, Dni), 3);
        const RecordsetPtr rs = e.sesion.tablas.rsSolicitudesUsuario;
        QCOMPARE(rs->FieldCount(), 5);
        const QStringList campos = {"Fichero", "DNI", "Cuerpo", "DescCuerpo", "Grupo"};
        const int tamanos[] = {21, 9, 6, 60, 2};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(rs->FieldName(i), campos[i]);
            QCOMPARE(rs->FieldSize(i), tamanos[i]);
        }
        // The DNI column keeps the name's own text, so Comilla's row has "12345678z". The group
        // comes from the name's last letter, "C", although its catalog Grupo is "O".
        QStringList esperadas = {Corto + "|12345678Z|__3040|Enfermería|B",
                                 Medicos + "|12345678Z|A11001|Médicos de Familia|A",
                                 Comilla + "|12345678z|O'BRIE|Con comilla|C"};
        esperadas.sort();
        QCOMPARE(Filas(rs), esperadas);
    }

    // The code is mid(9, 6) of the name. "_C1234" is found as "C1234" and "Z99999" is not found.
    // "3040__" is not found either, because only leading "_" are dropped before the lookup.
    void descripcionDelCuerpo_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QString>("descripcion");
        QTest::newRow("codigo de 6") << "12345678ZA110010A.doc"
                                     << "Médicos de Familia";
        QTest::newRow("codigo de 4") << "12345678Z__30400B.doc"
                                     << "Enfermería";
        QTest::newRow("codigo de 5") << "12345678Z_C12340C.doc"
                                     << "Celadores";
        QTest::newRow("corto que no esta") << "12345678Z__99990B.doc"
                                           << "";
        QTest::newRow("de 6 que no esta") << "12345678ZZ999990Z.doc"
                                          << "";
        // Only the "_" in front are padding.
        QTest::newRow("con _ detras") << "12345678Z3040__0B.doc"
                                      << "";
    }
    void descripcionDelCuerpo()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, descripcion);
        QTemporaryDir dir;
        ServicioMensajesGuion mensajes;
        Sesion sesion(dir.path(), mensajes);
        QVERIFY(QDir().mkpath(sesion.rutas.RutaTemp));
        Toca(sesion.rutas.RutaTemp + fichero);
        sesion.cat.rsCuerpos = Cuerpos();
        QCOMPARE(CuentaSolicitudes(sesion, Dni), 1);
        // The code keeps its padding in the list: names are built from it.
        QCOMPARE(sesion.tablas.rsSolicitudesUsuario->TextAt(0, 2), fichero.mid(9, 6));
        QCOMPARE(sesion.tablas.rsSolicitudesUsuario->TextAt(0, 3), descripcion);
    }

    // "87654321X" matches the one Ajeno of that DNI. The lower-case DNI still finds all three, so
    // the DNI is matched without regard to case. A missing RutaTemp gives 0 rather than an error.
    void cuentaConOtroDNIOSinCarpeta_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<bool>("borraCarpeta");
        QTest::addColumn<int>("cuenta");
        QTest::newRow("otro DNI") << "87654321X" << false << 1;
        QTest::newRow("DNI en minusculas") << "12345678z" << false << 3;
        QTest::newRow("sin solicitudes") << "00000000T" << false << 0;
        QTest::newRow("carpeta que no existe") << Dni << true << 0;
    }
    void cuentaConOtroDNIOSinCarpeta()
    {
        QFETCH(QString, dni);
        QFETCH(bool, borraCarpeta);
        QFETCH(int, cuenta);
        Entorno e;
        if (borraCarpeta) QVERIFY(QDir(e.sesion.rutas.RutaTemp).removeRecursively());
        CuentaSolicitudes(e.sesion, Dni); // a previous list is replaced, not added to
        QCOMPARE(CuentaSolicitudes(e.sesion, dni), cuenta);
        QCOMPARE(e.sesion.tablas.rsSolicitudesUsuario->RecordCount(), cuenta);
    }

    void cuentaSinTablaDeCuerpos_data()
    {
        QTest::addColumn<bool>("creada");
        QTest::newRow("no cargada") << false;
        QTest::newRow("vacia") << true;
    }
    // Neither a missing catalog nor an empty one stops the count. Every row just gets an empty
    // description.
    void cuentaSinTablaDeCuerpos()
    {
        QFETCH(bool, creada);
        Entorno e;
        // The empty table has no Grupo field and no rows.
        e.sesion.cat.rsCuerpos = creada ? Recordset::Crea() : nullptr;
        if (creada) {
            e.sesion.cat.rsCuerpos->AppendField("CodCuerpo", Recordset::adVarChar, 6);
            e.sesion.cat.rsCuerpos->AppendField("DescCuerpo", Recordset::adVarChar, 100);
            e.sesion.cat.rsCuerpos->Open();
        }
        QCOMPARE(CuentaSolicitudes(e.sesion, Dni), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(e.sesion.tablas.rsSolicitudesUsuario->TextAt(i, 3), QString());
    }

    void formulario()
    {
        const QString desconocido = "12345678Z__99990D.doc";
        // A fourth application, whose body "9999" is not in the catalog.
        Seleccion s({desconocido});
        QCOMPARE(s.f->windowTitle(), QString("CargarSolicitud"));
        QVERIFY(s.cbo && s.cmdCargar && s.cmdBorrar && s.cmdNueva);
        QCOMPARE(s.cmdCargar->text(), QString("Cargar Solicitud"));
        QCOMPARE(s.cmdBorrar->text(), QString("Borrar Solicitud"));
        QCOMPARE(s.cmdNueva->text(), QString("Solicitud Nueva"));
        bool encabezado = false;
        for (const QLabel* l : s.f->findChildren<QLabel*>())
            encabezado |= l->text().remove('&') == "Ficheros de Solicitudes" && l->buddy() == s.cbo;
        QVERIFY(encabezado);

        // Three from Entorno plus the unknown one.
        QCOMPARE(s.Filas(), 4);
        // The columns the popup shows (the closed list's own text has a hidden one).
        s.cbo->showPopup();
        const auto* vista = qobject_cast<QTableView*>(s.cbo->view());
        QVERIFY(vista);
        QStringList titulos;
        for (int c = 0; c < s.cbo->model()->columnCount(); ++c)
            if (!vista->isColumnHidden(c)) titulos << s.cbo->model()->headerData(c, Qt::Horizontal).toString();
        s.cbo->hidePopup();
        QCOMPARE(titulos, (QStringList{"DNI", "Categoría", "Grupo", "Fichero", "Descripción"}));
        // A short body code shows its description; an unknown body is listed with an empty one.
        QHash<QString, QString> descripciones;
        // In the model, column 3 holds the file name and column 4 the description.
        for (int r = 0; r < s.Filas(); ++r)
            descripciones.insert(s.cbo->model()->index(r, 3).data().toString(),
                                 s.cbo->model()->index(r, 4).data().toString());
        QCOMPARE(descripciones.value(Corto), QString("Enfermería"));
        QVERIFY(descripciones.contains(desconocido));
        QCOMPARE(descripciones.value(desconocido), QString(""));
        // The first application (by file name) is chosen from the start.
        QCOMPARE(s.cbo->Valor(), Corto);
        // The closed text reads "description (code without padding), grupo letter".
        QCOMPARE(s.cbo->Texto(), QString("Enfermería (3040), grupo B"));
    }

    // What the person reads: the closed list names the body and group of the chosen application,
    // the columns read as words, and the first application is chosen, ready to load.
    void seDistinguenYLaPrimeraEstaElegida_data()
    {
        QTest::addColumn<QStringList>("ficheros");
        QTest::addColumn<QStringList>("textos");
        QTest::addColumn<QStringList>("categorias");
        QTest::newRow("una") << QStringList{Medicos} << QStringList{"Médicos de Familia (A11001), grupo A"}
                             << QStringList{"A11001"};
        QTest::newRow("dos cuerpos") << QStringList{Medicos, Corto}
                                     << QStringList{"Enfermería (3040), grupo B",
                                                    "Médicos de Familia (A11001), grupo A"}
                                     << QStringList{"3040", "A11001"};
        // With no catalog description, the text falls back to "Cuerpo code, grupo letter".
        QTest::newRow("cuerpo que no esta en el catalogo")
            << QStringList{"12345678Z__99990D.doc", Comilla}
            << QStringList{"Cuerpo 9999, grupo D", "Con comilla (O'BRIE), grupo C"} << QStringList{"9999", "O'BRIE"};
    }
    void seDistinguenYLaPrimeraEstaElegida()
    {
        QFETCH(QStringList, ficheros);
        QFETCH(QStringList, textos);
        QFETCH(QStringList, categorias);
        Entorno e;
        // Leaves only the files of the row, plus the list files, which are not counted.
        for (const QString& f : {Medicos, Corto, Comilla})
            QFile::remove(e.sesion.rutas.RutaTemp + f);
        for (const QString& f : ficheros)
            Toca(e.sesion.rutas.RutaTemp + f);
        QCOMPARE(CuentaSolicitudes(e.sesion, Dni), ficheros.size());
        frmSeleccion f(e.sesion, e.Muestra());
        f.show();
        // Waiting for the window to be active makes the focus check below meaningful.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* cbo = f.findChild<ListaDatos*>("cboSolicitudes");
        QVERIFY(cbo->hasFocus());
        QStringList filas, columnas;
        for (int r = 0; r < cbo->model()->rowCount(); ++r) {
            filas << cbo->itemText(r);
            // Column 1 holds the code without its "_" padding, e.g. "3040" for "__3040".
            columnas << cbo->model()->index(r, 1).data().toString();
        }
        QCOMPARE(filas, textos);
        QCOMPARE(columnas, categorias);
        QCOMPARE(cbo->Texto(), textos[0]);
        QCOMPARE(cbo->toolTip(), textos[0]);

        // The keyboard goes to the last one and Enter loads it, without a word about choosing.
        for (int i = 1; i < textos.size(); ++i)
            QTest::keyClick(cbo, Qt::Key_Down);
        QCOMPARE(cbo->Texto(), textos.last());
        QCOMPARE(cbo->toolTip(), textos.last());
        QTest::keyClick(cbo, Qt::Key_Return);
        QVERIFY(e.mensajes.Mensajes().empty());
        QStringList ordenados = ficheros;
        ordenados.sort(Qt::CaseInsensitive);
        // Rows are in case-insensitive name order, so the last row opened is the last file of that
        // order.
        QCOMPARE(e.abiertas, QStringList{ordenados.last()});
        QVERIFY(!f.isVisible());
    }

    // Both an empty combo text and a text matching no row count as nothing chosen.
    void sinEleccion_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cargar, nada") << "cmdCargar"
                                      << "";
        QTest::newRow("borrar, nada") << "cmdBorrar"
                                      << "";
        QTest::newRow("cargar, texto que no es una fila") << "cmdCargar"
                                                          << "99999999R";
        QTest::newRow("borrar, texto que no es una fila") << "cmdBorrar"
                                                          << "99999999R";
    }
    void sinEleccion()
    {
        QFETCH(QString, boton);
        QFETCH(QString, texto);
        Seleccion s;
        s.cbo->FijaTexto(texto);
        s.f->findChild<QPushButton*>(boton)->click();
        QCOMPARE(s.e.mensajes.Mensajes().size(), size_t(1));
        CompruebaMensaje(s.e.mensajes.Mensajes()[0], "Seleccione una Solicitud", "Solicitudes",
                         Icono::Exclamacion, Botones::Aceptar);
        QVERIFY(s.f->isVisible());
        QVERIFY(s.e.modales.isEmpty());
        QVERIFY(s.e.abiertas.isEmpty());
        // Six files are the three applications and their three list files, so nothing was deleted.
        QCOMPARE(QDir(s.e.sesion.rutas.RutaTemp).entryList(QDir::Files).size(), 6 + Ajenos.size());
    }

    // "Solicitud Nueva" opens with an empty file name even when an application is chosen.
    void cargarYNueva_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("elegida");
        QTest::addColumn<QString>("abierta");
        QTest::newRow("cargar") << "cmdCargar" << Comilla << Comilla;
        QTest::newRow("nueva sin elegir") << "cmdNueva"
                                          << "" << QString();
        QTest::newRow("nueva con una elegida") << "cmdNueva" << Medicos << QString();
    }
    void cargarYNueva()
    {
        QFETCH(QString, boton);
        QFETCH(QString, elegida);
        QFETCH(QString, abierta);
        Seleccion s;
        // FijaValor("") leaves nothing chosen and an empty text.
        s.cbo->FijaValor(elegida);
        QCOMPARE(s.cbo->Texto(), elegida == Comilla  ? QString("Con comilla (O'BRIE), grupo C")
                                 : elegida == Medicos ? QString("Médicos de Familia (A11001), grupo A")
                                                      : QString());
        s.f->findChild<QPushButton*>(boton)->click();
        QVERIFY(s.e.mensajes.Mensajes().empty());
        // The catalogs are loaded first, then the application form opens, then this form goes.
        QCOMPARE(s.e.modales, QStringList{"frmProgreso"});
        QCOMPARE(s.e.abiertas.size(), 1);
        QCOMPARE(s.e.abiertas[0], abierta);
        QVERIFY(!s.f->isVisible());
        // Loading or starting an application deletes no file.
        QCOMPARE(QDir(s.e.sesion.rutas.RutaTemp).entryList(QDir::Files).size(), 6 + Ajenos.size());
    }

    void borrarPreguntaAntes_data()
    {
        QTest::addColumn<bool>("si");
        QTest::newRow("si") << true;
        QTest::newRow("no") << false;
    }
    void borrarPreguntaAntes()
    {
        QFETCH(bool, si);
        Seleccion s;
        // Cleared so the last check shows that deleting does not set the session's file.
        s.e.sesion.solicitud.FicheroSolicitud.clear();
        s.cbo->FijaValor(Medicos);
        // The scripted answer to the confirmation question.
        s.e.mensajes.Responde(si ? Respuesta::Si : Respuesta::No);
        s.cmdBorrar->click();
        QCOMPARE(s.e.mensajes.Mensajes().size(), size_t(1));
        CompruebaMensaje(s.e.mensajes.Mensajes()[0], "¿Desea borrar esta solicitud?", "Borrar",
                         Icono::Pregunta, Botones::SiNo);
        // A "Si" removes both the application and its list file. A "No" keeps both.
        QCOMPARE(s.e.Existe(Medicos), !si);
        QCOMPARE(s.e.Existe(Medicos.left(17) + ".xml"), !si);
        // Nothing else is touched, and the form stays.
        for (const QString& f : Ajenos)
            QVERIFY(s.e.Existe(f));
        QVERIFY(s.e.Existe(Corto) && s.e.Existe(Comilla));
        QVERIFY(s.f->isVisible());
        QVERIFY(s.e.modales.isEmpty());
        // A "Si" leaves two rows out of the three, and nothing stays chosen afterwards.
        QCOMPARE(s.Filas(), si ? 2 : 3);
        QCOMPARE(s.cbo->Texto().isEmpty(), si);
        QVERIFY(s.e.sesion.solicitud.FicheroSolicitud.isEmpty());
        QVERIFY(s.cmdCargar->isEnabled() && s.cmdBorrar->isEnabled() && s.cmdNueva->isEnabled());
    }

    void borrarLaUltimaDejaSoloNueva()
    {
        Seleccion s;
        // One list file is already gone: its absence is not reported.
        QVERIFY(QFile::remove(s.e.sesion.rutas.RutaTemp + Corto.left(17) + ".xml"));
        int quedan = 3;
        // Each pass chooses one application, confirms with Si and deletes it, one row fewer each
        // time.
        for (const QString& f : {Corto, Medicos, Comilla}) {
            s.cbo->FijaValor(f);
            QCOMPARE(s.cbo->Valor(), f);
            s.e.mensajes.Responde(Respuesta::Si);
            s.cmdBorrar->click();
            QCOMPARE(s.Filas(), --quedan);
            QVERIFY(!s.e.Existe(f));
        }
        // Only the three questions were shown, with no error about the missing list file.
        QCOMPARE(s.e.mensajes.Textos(), QStringList(3, "¿Desea borrar esta solicitud?"));
        // With no rows left, only the button for a new application stays enabled.
        QVERIFY(!s.cmdCargar->isEnabled());
        QVERIFY(!s.cmdBorrar->isEnabled());
        QVERIFY(s.cmdNueva->isEnabled());
        QVERIFY(s.cbo->Texto().isEmpty());
        QCOMPARE(s.e.sesion.tablas.rsSolicitudesUsuario->RecordCount(), 0);
        for (const QString& f : Ajenos)
            QVERIFY(s.e.Existe(f));

        // "Solicitud Nueva" still works.
        s.cmdNueva->click();
        // The new application opens with an empty file name.
        QCOMPARE(s.e.abiertas, QStringList{QString()});
    }

    void sinSolicitudesLaListaEstaVacia()
    {
        Entorno e;
        // Counting for a DNI with no files replaces the list with an empty one before the form is
        // built.
        CuentaSolicitudes(e.sesion, "00000000T");
        frmSeleccion f(e.sesion, e.Muestra());
        QCOMPARE(f.findChild<ListaDatos*>("cboSolicitudes")->model()->rowCount(), 0);
    }
};

MARBEL_TEST_MAIN(TestSeleccion)
#include "TestSeleccion.moc"
