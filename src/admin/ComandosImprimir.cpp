// "marbel-admin imprimir ..." and "marbel-admin ejemplo ...": printing a saved application as the
// form's "Imprimir" does, without a screen, and the sample application made at build time.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <pugixml.hpp>

#include "CargaCatalogo.h"
#include "Comandos.h"
#include "FormularioSinPantalla.h"
#include "FicheroSeguro.h"
#include "GuardadoWord.h"
#include "ImpresionDocumento.h"
#include "ListaDatos.h"
#include "Principal.h"
#include "ProgresoCarga.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace marbel::admin {
namespace {

const QString AyudaImprimir = QStringLiteral(
    "FICHERO --pdf SALIDA [--borrador]\n"
    "FICHERO --impresora [--borrador]   (a la impresora predeterminada del sistema)");
const QString AyudaEjemplo = QStringLiteral("generar FUENTE");

// The password form that saving offers a user without one needs a screen: it is closed unanswered,
// as a user who does not want a password yet would; with `errores`, said there.
MuestraModal SinContrasena(QTextStream* errores)
{
    return [errores](QDialog& formulario) {
        if (errores) {
            *errores << formulario.windowTitle() << ": sin pantalla no se crea ninguna contraseña.\n";
            errores->flush();
        }
        return int(QDialog::Rejected);
    };
}

// The form's timer closes the printed document when it ticks: here it ticks at once.
void CierraImpresionYFormulario(frmSolicitudes* formulario)
{
    if (formulario->Timer1->isActive()) {
        formulario->Timer1->setInterval(0);
        QElapsedTimer reloj;
        reloj.start();
        while (formulario->Timer1->isActive() && reloj.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    formulario->NoPreguntarAlCerrar = true;
    formulario->close();
}

// Every message on standard error, as the console service writes them; the "Copia Borrador"
// question answered as --borrador says, every other as the console does (its default button).
class MensajesImprimir : public ServicioMensajes
{
public:
    explicit MensajesImprimir(bool borrador) : m_borrador(borrador) {}

    Respuesta Muestra(const QString& texto, const QString& titulo, Icono icono, Botones botones) override
    {
        if (titulo == QLatin1String("Copia Borrador") && botones == Botones::SiNo) {
            m_faltanDatos = true;
            m_consola.Muestra(
                texto + (m_borrador ? QStringLiteral(" [Sí: --borrador]") : QStringLiteral(" [No]")), titulo,
                icono, Botones::Aceptar);
            return m_borrador ? Respuesta::Si : Respuesta::No;
        }
        return m_consola.Muestra(texto, titulo, icono, botones);
    }

    // The completeness check failed (the draft question was asked).
    bool FaltanDatos() const { return m_faltanDatos; }

private:
    ServicioMensajesConsola m_consola;
    bool m_borrador;
    bool m_faltanDatos = false;
};

int UsoImprimir(Contexto& ctx)
{
    ctx.errores << "Uso:\n";
    for (const QString& linea : AyudaImprimir.split(QLatin1Char('\n')))
        ctx.errores << "  " << PrefijoUso << "imprimir " << linea << "\n";
    return 2;
}

// Reloads the saved application FICHERO of RutaTemp into the form and chooses "Imprimir" on its
// menu: the completeness check (its message on standard error; without --borrador a failure ends
// here, with exit code 1), the barcode record, the save and the print, to the PDF file SALIDA or,
// with --impresora, to the system's default printer, as the program prints.
int Imprimir(Contexto& ctx)
{
    QString fichero, salida;
    bool borrador = false, aImpresora = false;
    for (qsizetype i = 0; i < ctx.argumentos.size(); ++i) {
        const QString& a = ctx.argumentos[i];
        if (a == QLatin1String("--pdf") && i + 1 < ctx.argumentos.size() && salida.isEmpty())
            salida = ctx.argumentos[++i];
        else if (a == QLatin1String("--impresora"))
            aImpresora = true;
        else if (a == QLatin1String("--borrador"))
            borrador = true;
        else if (!a.startsWith(QLatin1String("--")) && fichero.isEmpty())
            fichero = a;
        else
            return UsoImprimir(ctx);
    }
    if (fichero.isEmpty() || salida.isEmpty() == !aImpresora) return UsoImprimir(ctx);
    const QFileInfo pdf(salida);
    QString impresora;
    if (aImpresora) {
        // The program would write a PDF beside the application instead: support staff asked
        // for paper, and are told there is none to be had.
        if (!ImpresionDocumento::HayImpresora()) {
            ctx.errores << "No hay ninguna impresora predeterminada: no se ha impreso nada\n";
            return 1;
        }
        impresora = QPrinterInfo::defaultPrinter().printerName();
    } else {
        // A device, FIFO or link is refused before anything is done, as a folder is.
        if (const QString clase = ClaseNoRegular(salida); !clase.isEmpty()) {
            ctx.errores << "No se puede escribir el PDF en " << salida << ": " << clase << ", no un fichero\n";
            return 1;
        }
        if (pdf.isDir() || !pdf.absoluteDir().exists()) {
            ctx.errores << "No se puede escribir el PDF en " << salida << "\n";
            return 1;
        }
    }

    MensajesImprimir mensajes(borrador);
    Sesion sesion(ctx.carpetas, mensajes);
    if (QFileInfo(fichero).fileName() != fichero || !QFileInfo(sesion.RutaTemp + fichero).isFile()) {
        ctx.errores << "No existe la solicitud " << sesion.RutaTemp + fichero << "\n";
        return 1;
    }
    GuardadoWord guardado(sesion.CarpetaDatos());
    if (!aImpresora) guardado.FijaSalidaPdf(pdf.absoluteFilePath());
    InstalaFormularioSolicitud(sesion, guardado, SinContrasena(&ctx.errores));
    // The signed-in user is the application's owner: its file name starts with the DNI.
    sesion.DNIUsuario = fichero.left(9);
    frmSolicitudes* formulario = AbreFormulario(sesion, mensajes);
    if (!formulario) return 1;
    if (!formulario->RecuperaSolicitud(fichero)) {
        CierraImpresionYFormulario(formulario);
        return 1;
    }
    formulario->EjecutaMenu(frmSolicitudes::Imprimir);
    // On paper only when no PDF was written instead (the printer went away meanwhile).
    const QString ultimoPdf = guardado.HayImpresionAbierta() ? guardado.Impresion().UltimoPdf() : QString();
    const bool impresa = guardado.HayImpresionAbierta() &&
                         (aImpresora ? ultimoPdf.isEmpty() : ultimoPdf == pdf.absoluteFilePath());
    CierraImpresionYFormulario(formulario);
    if (mensajes.FaltanDatos() && !borrador) return 1;
    if (!impresa) return 1;
    ctx.salida << "Solicitud impresa" << (borrador ? " (copia borrador)" : "") << ": "
               << (aImpresora ? QStringLiteral("impresora ") + impresora : pdf.absoluteFilePath()) << "\n";
    return 0;
}

// The sample application ----------------------------------------------------------------------

QString Q(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Fills the form from the description as a user would: picks from the lists (so that the pages
// react as to a pick), types into the texts, clicks the options and the buttons that add posts,
// courses and documents; then "Guardar".
class RellenaEjemplo
{
public:
    RellenaEjemplo(frmSolicitudes& f, QString& error) : m_f(f), m_error(error) {}

    template <class T> T* Control(const QString& nombre)
    {
        T* c = m_f.findChild<T*>(nombre);
        if (!c) m_error = QStringLiteral("El formulario no tiene el control «%1»").arg(nombre);
        return c;
    }

    bool Elige(const QString& nombre, const QString& codigo)
    {
        auto* l = Control<ListaDatos>(nombre);
        if (!l) return false;
        l->FijaValor(codigo);
        if (!l->EsElemento() || l->Valor() != codigo) {
            m_error = QStringLiteral("«%1» no está entre los elementos de %2").arg(codigo, nombre);
            return false;
        }
        Q_EMIT l->Elegido();
        return true;
    }

    bool Escribe(const QString& nombre, const QString& texto)
    {
        auto* t = Control<QLineEdit>(nombre);
        if (!t) return false;
        t->setText(texto);
        return true;
    }

    bool Marca(const QString& nombre)
    {
        auto* o = Control<QRadioButton>(nombre);
        if (!o) return false;
        if (!o->isEnabled()) {
            m_error = QStringLiteral("La opción %1 no se puede elegir en este punto").arg(nombre);
            return false;
        }
        o->click();
        return true;
    }

    bool Pulsa(const QString& nombre)
    {
        auto* b = Control<QPushButton>(nombre);
        if (!b) return false;
        b->click();
        return true;
    }

    // A post of the body's list by its code, added at the end of the list of chosen posts.
    bool AnadePlaza(bool vacante, const QString& codigo, const RecordsetPtr& elegidas)
    {
        const int antes = elegidas->RecordCount();
        if (!Elige(vacante ? QStringLiteral("cboPuestoVacante") : QStringLiteral("cboPuestoResultas"),
                   codigo) ||
            !Pulsa(vacante ? QStringLiteral("cmdAceptarVacante") : QStringLiteral("cmdAceptarResultas")))
            return false;
        if (elegidas->RecordCount() != antes + 1) {
            m_error = QStringLiteral("No se ha podido añadir la plaza %1").arg(codigo);
            return false;
        }
        return true;
    }

private:
    frmSolicitudes& m_f;
    QString& m_error;
};

// Builds the sample application from its readable description (data/ejemplo/solicitud.xml) through
// the application form, and saves it with "Guardar" in RutaTemp, for its user to load and print.
int Ejemplo(Contexto& ctx)
{
    if (ctx.argumentos.size() != 2 || ctx.argumentos[0] != QLatin1String("generar")) {
        ctx.errores << "Uso: " << PrefijoUso << "ejemplo " << AyudaEjemplo << "\n";
        return 2;
    }
    const QString fuente = ctx.argumentos[1];
    pugi::xml_document xml;
    const pugi::xml_parse_result leido = xml.load_file(QFile::encodeName(fuente).constData());
    const pugi::xml_node raiz = xml.child("SolicitudEjemplo");
    if (!leido || !raiz) {
        ctx.errores << fuente << ": " << (leido ? "falta <SolicitudEjemplo>" : leido.description()) << "\n";
        return 1;
    }
    const QString dni = Q(raiz.attribute("dni").value());

    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    // Built in a folder of its own beside the saved applications, and put in place of the old
    // one only once whole: a failed or killed run leaves the old application, and two runs at
    // once each build their own.
    const QString rutaTemp = sesion.RutaTemp;
    // Named after the run, so that the next run removes what a killed one left.
    QuitaRestosHuerfanos(rutaTemp, QStringLiteral(".ejemplo-"));
    QTemporaryDir obra(rutaTemp + QStringLiteral(".ejemplo-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
    if (!obra.isValid()) {
        ctx.errores << "No se puede crear una carpeta de trabajo en " << rutaTemp << ": " << obra.errorString() << "\n";
        return 1;
    }
    sesion.RutaTemp = obra.path() + QLatin1Char('/');
    GuardadoWord guardado(sesion.CarpetaDatos());
    // Its user signs in without a password, as any new user.
    InstalaFormularioSolicitud(sesion, guardado, SinContrasena(nullptr));
    sesion.DNIUsuario = dni;
    frmSolicitudes* formulario = AbreFormulario(sesion, mensajes);
    if (!formulario) return 1;

    QString error;
    RellenaEjemplo rellena(*formulario, error);
    bool bien = true;
    QString fichero;
    for (pugi::xml_node n = raiz.first_child(); bien && n; n = n.next_sibling()) {
        const QString que = Q(n.name());
        const QString control = Q(n.attribute("control").value());
        if (n.type() != pugi::node_element) continue;
        if (que == QLatin1String("Lista")) {
            const QString codigo = Q(n.attribute("codigo").value());
            if (control == QLatin1String("cboCuerpo"))
                fichero = NombreFicheroSolicitud(dni, codigo, Q(n.attribute("grupo").value()));
            bien = rellena.Elige(control, codigo);
            if (bien && !fichero.isEmpty() && control == QLatin1String("cboCuerpo") &&
                formulario->NombreFichero() != fichero) {
                error = QStringLiteral("El cuerpo %1 no es del grupo %2")
                            .arg(codigo, Q(n.attribute("grupo").value()));
                bien = false;
            }
        } else if (que == QLatin1String("Texto")) {
            bien = rellena.Escribe(control, Q(n.child_value()).simplified());
        } else if (que == QLatin1String("Opcion")) {
            bien = rellena.Marca(control);
        } else if (que == QLatin1String("Vacante") || que == QLatin1String("Resulta")) {
            const bool vacante = que == QLatin1String("Vacante");
            bien = rellena.AnadePlaza(vacante, Q(n.attribute("codigo").value()),
                                      vacante ? sesion.cat.rsSolVacantes : sesion.cat.rsSolResultas);
        } else if (que == QLatin1String("Curso")) {
            bien = rellena.Escribe(QStringLiteral("txtCurso"), Q(n.child_value()).simplified()) &&
                   rellena.Escribe(QStringLiteral("txtHoras"), Q(n.attribute("horas").value())) &&
                   rellena.Escribe(QStringLiteral("txtAno"), Q(n.attribute("ano").value())) &&
                   rellena.Escribe(QStringLiteral("txtCentro"), Q(n.attribute("centro").value())) &&
                   rellena.Pulsa(QStringLiteral("cmdAceptar"));
        } else if (que == QLatin1String("Documento")) {
            bien = rellena.Escribe(QStringLiteral("txtDoc"), Q(n.child_value()).simplified()) &&
                   rellena.Escribe(QStringLiteral("txtNumHoras"), Q(n.attribute("horas").value())) &&
                   rellena.Escribe(QStringLiteral("txtFechaFin"), Q(n.attribute("fecha").value())) &&
                   rellena.Escribe(QStringLiteral("txtCentroFormacion"), Q(n.attribute("centro").value())) &&
                   rellena.Pulsa(QStringLiteral("cmdAceptarDoc"));
        } else {
            error = QStringLiteral("Elemento desconocido: <%1>").arg(que);
            bien = false;
        }
        if (!bien && error.isEmpty())
            error = QStringLiteral("No se ha podido aplicar <%1 %2>").arg(que, control);
        if (!bien)
            error = QStringLiteral("%1 (<%2> en la posición %3): %4")
                        .arg(fuente, que)
                        .arg(n.offset_debug())
                        .arg(error);
    }
    if (bien && !formulario->ValidaDatos()) {
        error =
            fuente + QStringLiteral(": la solicitud de ejemplo está incompleta (véase el mensaje anterior)");
        bien = false;
    }
    if (bien) {
        formulario->EjecutaMenu(frmSolicitudes::Guardar);
        if (fichero.isEmpty() || !QFileInfo(sesion.RutaTemp + fichero).isFile()) {
            error = QStringLiteral("No se ha guardado la solicitud de ejemplo");
            bien = false;
        }
    }
    CierraImpresionYFormulario(formulario);
    if (bien) bien = GuardadoWord::InstalaPar(fichero, sesion.RutaTemp, rutaTemp, &error);
    if (!bien) {
        ctx.errores << error << "\n";
        return 1;
    }
    sesion.RutaTemp = rutaTemp;
    ctx.salida << "Solicitud de ejemplo de " << dni << ": " << rutaTemp + fichero << "\n";
    return 0;
}

[[maybe_unused]] const bool imprimir = RegistraComando(QStringLiteral("imprimir"), AyudaImprimir, &Imprimir);
[[maybe_unused]] const bool ejemplo = RegistraComando(QStringLiteral("ejemplo"), AyudaEjemplo, &Ejemplo);

} // namespace
} // namespace marbel::admin
