#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "DireccionRegistro.h"
#include "LectorSolicitudes.h"

namespace marbel {

// Where a batch was read, and how much of it.
struct DatosLote
{
    QString puesto;   // the scanning desk
    int ficheros = 0; // files given
    int paginas = 0;  // pages read
};

// What storing one batch did.
struct ResumenLote
{
    qint64 lote = 0;       // its number in the register
    int hojasNuevas = 0;   // pages stored now
    int hojasYaGuardadas = 0; // pages the register had already (a batch read twice, a page scanned twice)
    int problemas = 0;     // problems recorded, conflicts included
    // A page of the batch whose text differs from the page of the same application and number
    // already stored: kept out, and recorded as a problem (lines as ProblemaLectura::Linea()).
    QStringList conflictos;
    // The batch's applications (key) that the register holds printed at more than one moment:
    // one line each, "CLAVE: impresa el … y el …".
    QStringList reimpresiones;
    // The keys of the batch's pages stored or recognised, in order.
    QStringList claves;
};

// A problem kept in the register: where, what, on which desk and in which batch.
struct ProblemaRegistrado
{
    OrigenLectura origen;
    QString texto;
    QString puesto;
    qint64 lote = 0;
    QString cuando; // ISO 8601, UTC
};

// The register as a whole, put together again from every page stored.
struct EstadoRegistro
{
    int hojas = 0;
    int lotes = 0;
    int puestos = 0;
    // Applications (a key printed at one moment) with every page and nothing wrong, and the others
    // with what is wrong (each line names the page, as the reader says it).
    QList<SolicitudLeida> completas;
    QList<SolicitudLeida> incompletas;
    // Keys stored printed at more than one moment: "CLAVE: impresa el … (completa) y el … (incompleta)".
    QStringList reimpresiones;
    // Pages that could not be read, or that differ from the page already stored.
    QList<ProblemaRegistrado> problemas;
};

// The office's register of received applications, in a SQLite file or a PostgreSQL database:
// every page read (application key and printing time, page, the first page's fields, the choices,
// the barcode text, the file and page it came from, when and on which desk it was read) and every
// problem met, with the page that caused it. One schema for both engines, created and brought up to
// date by the program (table registro_esquema holds its version). A batch is stored in one
// transaction, so that a batch stored twice, at the same time from two desks, or interrupted,
// never leaves half an application: a page already stored is recognised and not stored again.
// Every statement is prepared, with outside text only as bound values.
class RegistroLecturas
{
public:
    static constexpr int kVersionEsquema = 1;

    RegistroLecturas();
    ~RegistroLecturas();
    RegistroLecturas(const RegistroLecturas&) = delete;
    RegistroLecturas& operator=(const RegistroLecturas&) = delete;

    // Connects and creates or upgrades the schema. False, with `error` in Spanish naming the
    // register (never its password), when the driver is missing, the register cannot be reached or
    // was made by a newer version of the program.
    bool Abre(const DireccionRegistro& direccion, QString* error = nullptr);
    int VersionEsquema() const { return m_version; }

    // Stores what `lector` read as one batch from the desk `datos.puesto`: the pages whose barcode reads whole,
    // and every problem of the reading, each with its page. All or nothing. `trasHoja`, when
    // given, is called after each page is written, inside the transaction.
    bool GuardaLote(const LectorSolicitudes& lector, const DatosLote& datos, ResumenLote& resumen,
                    QString* error = nullptr, const std::function<void(int)>& trasHoja = {});

    bool LeeEstado(EstadoRegistro& estado, QString* error = nullptr);

    // The applications of the keys `claves` (every printing of each) as the register holds them
    // now, checked as LeeEstado checks them: what a batch just stored still lacks.
    bool LeeSolicitudes(const QStringList& claves, QList<SolicitudLeida>& solicitudes, QString* error = nullptr);

private:
    bool CreaEsquema(QString* error);
    bool Falla(const QString& que, const class QSqlError& fallo, QString* error) const;

    DireccionRegistro m_direccion;
    QString m_conexion;
    int m_version = 0;
};

} // namespace marbel
