// "marbel-admin imprimir ...": printing a saved application as the form's "Imprimir" does, without
// a screen.
#include <QDir>
#include <QFileInfo>

#include "Comandos.h"
#include "FormularioSinPantalla.h"
#include "FicheroSeguro.h"
#include "FicherosPropios.h"
#include "GuardadoWord.h"
#include "ImpresionDocumento.h"
#include "ImpresoraQt.h"
#include "Sesion.h"
#include "Solicitudes.h"
#include "frmSolicitudes.h"

namespace marbel::admin {
namespace {

const QString AyudaImprimir = QStringLiteral(
    "FICHERO --pdf SALIDA [--borrador]\n"
    "FICHERO --impresora [--borrador]   (a la impresora predeterminada del sistema)");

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
    ctx.errores << UsoDe(QStringLiteral("imprimir"), AyudaImprimir);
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
        if (ImpresoraQt::Predeterminada().isEmpty()) {
            ctx.errores << "No hay ninguna impresora predeterminada: no se ha impreso nada\n";
            return 1;
        }
        impresora = ImpresoraQt::Predeterminada();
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
    // Checked before anything is saved: printing over one of the program's own files would lose
    // it (over usuarios.xml, nobody could sign in).
    if (!aImpresora)
        if (const QString propio = FicheroPropio(sesion, salida); !propio.isEmpty()) {
            ctx.errores << "No se puede escribir el PDF en " << salida << ": es " << propio
                        << ", que el programa necesita\n";
            return 1;
        }
    if (const QString motivo = MotivoSolicitudNoLegible(sesion.rutas.RutaTemp, fichero); !motivo.isEmpty()) {
        ctx.errores << motivo << "\n";
        return 1;
    }
    GuardadoWord guardado(sesion.CarpetaDatos());
    ImpresoraQt sistema;
    if (aImpresora)
        guardado.FijaImpresora(&sistema);
    else
        guardado.FijaSalidaPdf(pdf.absoluteFilePath());
    InstalaFormularioSolicitud(sesion, guardado, SinContrasena(&ctx.errores));
    // The signed-in user is the application's owner: its file name starts with the DNI.
    sesion.usuario.DNIUsuario = fichero.left(9);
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

[[maybe_unused]] const bool imprimir = RegistraComando(QStringLiteral("imprimir"), AyudaImprimir, &Imprimir);

} // namespace
} // namespace marbel::admin
