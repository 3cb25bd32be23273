#pragma once
#include <QString>
#include <memory>

#include "BloqueoFichero.h"
#include "DocumentoSolicitud.h"
#include "GuardadoSolicitud.h"
#include "ImpresionSolicitud.h"

namespace marbel {

// Saving and reloading an application with the program's own word processor (DocumentoWord).
//
// Saving makes a document from the template of the visible pages (ClaveTabs) and the engine's
// version, types its header bookmarks, writes every control into its form field and the courses
// into their table, and writes the list file and the document file. Both are composed in memory
// first and each is written through a temporary file renamed over the old one; when the document
// cannot be written, the list file written just before is put back as it was, so a failed save
// leaves the previous application whole, byte for byte.
//
// Printing is a later step on the same document (Imprime, done by ImpresionSolicitud): the saved
// files stay as they are; the pages only the printed copy has are added and the document is sent.
class GuardadoWord : public GuardadoSolicitud
{
public:
    // `carpetaPrograma` receives the trace file "traza.txt" when a list file would not parse.
    explicit GuardadoWord(QString carpetaPrograma);

    ~GuardadoWord() override;

    ResultadoGuardado Guarda(const RegistroSolicitud& registro, const ParametrosGuardado& parametros,
                             ProgresoGeneral& progreso) override;
    ResultadoRecuperacion Recupera(const QString& fichero, const QString& ruta, RegistroSolicitud& registro,
                                   ProgresoGeneral& progreso) override;
    QString ApartaListas(const QString& fichero, const QString& ruta, QString* error) override;
    void Libera() override;

    // Printing (ImpresionSolicitud): to the system's default printer, or to this PDF file when
    // one is given; the printed document stays open until the form's timer closes it.
    void FijaSalidaPdf(const QString& ruta) { m_impresion.FijaSalidaPdf(ruta); }
    void FijaImpresora(ImpresoraSistema* impresora) { m_impresion.FijaImpresora(impresora); }
    const ImpresionSolicitud& Impresion() const { return m_impresion; }
    bool HayImpresionAbierta() const override { return m_impresion.HayImpresionAbierta(); }
    void CierraImpresion() override { m_impresion.CierraImpresion(); }

    // The list file's name: the document's without its last four characters (".doc"), and ".xml".
    static QString NombreFicheroListas(const QString& fichero);
    // The copy of the list file that a save keeps until the document is written too: what an
    // interrupted save is undone from.
    static QString NombreListasAnteriores(const QString& fichero);
    // The lock file held while the application is open here; hidden, beside it.
    static QString NombreBloqueo(const QString& fichero);
    // Moves a saved pair (document and list file) from the folder `origen` into `destino`, over
    // the application there, as one save does: the application's lock held, the old list file
    // kept aside until the document is in place, so that a kill leaves the old pair or the new.
    static bool InstalaPar(const QString& fichero, const QString& origen, const QString& destino, QString* error);
    // The document property that holds the mark of the save that wrote it.
    static inline const QString PropiedadMarca = QStringLiteral("MarbelGuardado");
    // The text typed at the bookmark "FECHAIMPR": the session clock's date and time.
    static QString FechaImpresion();

protected:
    // The printing step, on the document just saved: the barcode on the first page, the
    // documents, Vacantes and Resultas page by page, the markers removed, and the document sent
    // to print. Returns whether it was sent; `error` says why not.
    virtual bool Imprime(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                         const ParametrosGuardado& parametros, ProgresoGeneral& progreso, QString& error);

    // Steps of the save, in order (the printing step may call them on its own documents).
    // False, with `error`, when the legal-order text cannot be read (plantillas.xml missing or bad).
    bool EscribeMarcadores(DocumentoWord& doc, const RegistroSolicitud& registro, const ParametrosGuardado& parametros,
                           QString& error);
    void EscribeCampos(DocumentoSolicitud& documento, const RegistroSolicitud& registro, ProgresoGeneral& progreso);
    void EscribeCursos(DocumentoSolicitud& documento, const RegistroSolicitud& registro, ProgresoGeneral& progreso);

    // Takes the lock of `ruta` & `fichero` (letting go of any other application's); false, with
    // `error` naming who holds it, when another program has it. A lock file that cannot be made
    // (something in its way, a folder nobody may write in) stops a save (`paraGuardar`), with
    // `error` naming its path and why, and lets a reading go ahead.
    bool Bloquea(const QString& fichero, const QString& ruta, QString& error, bool paraGuardar = false);

    QString m_carpetaPrograma;
    ImpresionSolicitud m_impresion;
    std::unique_ptr<BloqueoFichero> m_bloqueo;
    QString m_bloqueada; // the path of the application whose lock is held
    // The template last saved from, read again only when its file changes.
    PlantillaGuardada m_plantilla;
};

} // namespace marbel
