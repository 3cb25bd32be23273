// "marbel-admin ejemplo generar FUENTE": the sample application, made at build time through the
// application form from its readable description.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include "Comandos.h"
#include "FicheroSeguro.h"
#include "FormularioSinPantalla.h"
#include "GuardadoWord.h"
#include "ListaDatos.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace marbel::admin {
namespace {

const QString AyudaEjemplo = QStringLiteral("generar FUENTE");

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
    const QString rutaTemp = sesion.rutas.RutaTemp;
    // Named after the run, so that the next run removes what a killed one left.
    QuitaRestosHuerfanos(rutaTemp, QStringLiteral(".ejemplo-"));
    QTemporaryDir obra(rutaTemp + QStringLiteral(".ejemplo-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
    if (!obra.isValid()) {
        ctx.errores << "No se puede crear una carpeta de trabajo en " << rutaTemp << ": " << obra.errorString() << "\n";
        return 1;
    }
    sesion.rutas.RutaTemp = obra.path() + QLatin1Char('/');
    GuardadoWord guardado(sesion.CarpetaDatos());
    // Its user signs in without a password, as any new user.
    InstalaFormularioSolicitud(sesion, guardado, SinContrasena(nullptr));
    sesion.usuario.DNIUsuario = dni;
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
            const int antes = sesion.cat.rsSolCursos->RecordCount();
            bien = rellena.Escribe(QStringLiteral("txtCurso"), Q(n.child_value()).simplified()) &&
                   rellena.Escribe(QStringLiteral("txtHoras"), Q(n.attribute("horas").value())) &&
                   rellena.Escribe(QStringLiteral("txtAno"), Q(n.attribute("ano").value())) &&
                   rellena.Escribe(QStringLiteral("txtCentro"), Q(n.attribute("centro").value())) &&
                   rellena.Pulsa(QStringLiteral("cmdAceptar"));
            // The form refuses what it cannot take (its message is above): so does the sample.
            if (bien && sesion.cat.rsSolCursos->RecordCount() != antes + 1) {
                error = QStringLiteral("el formulario no ha admitido el curso «%1» (véase el mensaje anterior)")
                            .arg(Q(n.child_value()).simplified());
                bien = false;
            }
        } else if (que == QLatin1String("Documento")) {
            const int antes = sesion.cat.rsSolDocumentos->RecordCount();
            bien = rellena.Escribe(QStringLiteral("txtDoc"), Q(n.child_value()).simplified()) &&
                   rellena.Escribe(QStringLiteral("txtNumHoras"), Q(n.attribute("horas").value())) &&
                   rellena.Escribe(QStringLiteral("txtFechaFin"), Q(n.attribute("fecha").value())) &&
                   rellena.Escribe(QStringLiteral("txtCentroFormacion"), Q(n.attribute("centro").value())) &&
                   rellena.Pulsa(QStringLiteral("cmdAceptarDoc"));
            if (bien && sesion.cat.rsSolDocumentos->RecordCount() != antes + 1) {
                error = QStringLiteral("el formulario no ha admitido el documento «%1» (véase el mensaje anterior)")
                            .arg(Q(n.child_value()).simplified());
                bien = false;
            }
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
        if (fichero.isEmpty() || !QFileInfo(sesion.rutas.RutaTemp + fichero).isFile()) {
            error = QStringLiteral("No se ha guardado la solicitud de ejemplo");
            bien = false;
        }
    }
    CierraImpresionYFormulario(formulario);
    if (bien) bien = GuardadoWord::InstalaPar(fichero, sesion.rutas.RutaTemp, rutaTemp, &error);
    if (!bien) {
        ctx.errores << error << "\n";
        return 1;
    }
    sesion.rutas.RutaTemp = rutaTemp;
    ctx.salida << "Solicitud de ejemplo de " << dni << ": " << rutaTemp + fichero << "\n";
    return 0;
}

[[maybe_unused]] const bool ejemplo = RegistraComando(QStringLiteral("ejemplo"), AyudaEjemplo, &Ejemplo);

} // namespace
} // namespace marbel::admin
