#pragma once
#include <QString>

#include "DocumentoSolicitud.h"
#include "GuardadoSolicitud.h"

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
// Printing is a later step on the same document (Imprime); until it exists, a save asked to print
// saves and says that it did not print.
class GuardadoWord : public GuardadoSolicitud
{
public:
    // `carpetaPrograma` receives the trace file "traza.txt" when a list file would not parse.
    explicit GuardadoWord(QString carpetaPrograma);

    ResultadoGuardado Guarda(const RegistroSolicitud& registro, const ParametrosGuardado& parametros,
                             ProgresoGeneral& progreso) override;
    bool Recupera(const QString& fichero, const QString& ruta, RegistroSolicitud& registro, ProgresoGeneral& progreso,
                  QString* error = nullptr) override;

    static inline const QString ImpresionNoDisponible =
        QStringLiteral("La solicitud se ha guardado, pero esta versión de Marbel todavía no puede imprimirla.");

    // The list file's name: the document's without its last four characters (".doc"), and ".xml".
    static QString NombreFicheroListas(const QString& fichero);
    // The text typed at the bookmark "FECHAIMPR": the session clock's date and time.
    static QString FechaImpresion();

protected:
    // The printing step, on the document just saved: the barcode on the first page, the
    // documents, Vacantes and Resultas page by page, the markers removed, and the document sent
    // to print. Returns whether it was sent; `error` says why not.
    virtual bool Imprime(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                         const ParametrosGuardado& parametros, ProgresoGeneral& progreso, QString& error);

    // Steps of the save, in order (the printing step may call them on its own documents).
    void EscribeMarcadores(DocumentoWord& doc, const RegistroSolicitud& registro, const ParametrosGuardado& parametros);
    void EscribeCampos(DocumentoSolicitud& documento, const RegistroSolicitud& registro, ProgresoGeneral& progreso);
    void EscribeCursos(DocumentoSolicitud& documento, const RegistroSolicitud& registro, ProgresoGeneral& progreso);

    QString m_carpetaPrograma;
};

} // namespace marbel
