#include "Solicitudes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "DocumentoWord.h"
#include "FicheroSeguro.h"
#include "Sesion.h"

namespace marbel {
namespace {

// Moves the table to the first row whose CodCuerpo is `codigo`: first row, then a forward search.
// Whether one was found.
bool BuscaCuerpo(Recordset& rsCuerpos, const QString& codigo)
{
    rsCuerpos.MoveFirst();
    // A quote in the name is doubled so that it stays inside the compared text.
    QString literal = codigo;
    literal.replace(u'\'', QStringLiteral("''"));
    rsCuerpos.Find(QStringLiteral("CodCuerpo='") + literal + QStringLiteral("'"));
    return !rsCuerpos.Eof();
}

// The description of a body, or "" when it is not in the table. `cuerpo` is the code as the file
// name holds it, padded on the left with "_" to 6 characters; shorter codes are in the catalog
// without that padding.
QString DescripcionCuerpo(const RecordsetPtr& rsCuerpos, const QString& cuerpo)
{
    // A table that was never loaded or holds no rows cannot be positioned: nothing to find there.
    if (!rsCuerpos || rsCuerpos->State() != Recordset::adStateOpen || rsCuerpos->RecordCount() == 0)
        return {};
    qsizetype relleno = 0;
    while (relleno < cuerpo.size() && cuerpo[relleno] == u'_')
        ++relleno;
    const QString sinRelleno = cuerpo.mid(relleno);
    const bool hallado = BuscaCuerpo(*rsCuerpos, cuerpo) ||
                         (relleno > 0 && !sinRelleno.isEmpty() && BuscaCuerpo(*rsCuerpos, sinRelleno));
    return hallado ? rsCuerpos->Text(QStringLiteral("DescCuerpo")) : QString();
}

// What a file type is, as the object of "es un enlace simbólico a ...".
QString ClaseDeDestino(mode_t modo)
{
    if (S_ISDIR(modo)) return QStringLiteral("una carpeta");
    if (S_ISFIFO(modo)) return QStringLiteral("una tubería (FIFO)");
    if (S_ISSOCK(modo)) return QStringLiteral("un socket");
    return QStringLiteral("un dispositivo");
}

} // namespace

QString MotivoSolicitudNoLegible(const QString& rutaTemp, const QString& fichero)
{
    const QString ruta = rutaTemp + fichero;
    // Only the applications of the folder are named, never a path to anywhere else.
    if (fichero.isEmpty() || QFileInfo(fichero).fileName() != fichero || fichero == u"." || fichero == u"..")
        return QStringLiteral("No existe la solicitud %1").arg(ruta);
    const auto noSeAbre = [&](const QString& motivo) {
        return QStringLiteral("No se puede abrir la solicitud %1: %2").arg(ruta, motivo);
    };
    const QByteArray nativa = QFile::encodeName(ruta);
    struct stat st
    {
    };
    if (::lstat(nativa.constData(), &st) != 0) {
        const int numero = errno;
        if (numero == EACCES)
            return noSeAbre(QStringLiteral("no hay permiso para entrar en la carpeta %1").arg(rutaTemp));
        if (numero == ENOENT && !QFileInfo::exists(rutaTemp))
            return QStringLiteral("No existe la solicitud %1: no existe la carpeta de las solicitudes guardadas")
                .arg(ruta);
        if (numero == ENOENT || numero == ENOTDIR) return QStringLiteral("No existe la solicitud %1").arg(ruta);
        return noSeAbre(DescripcionErrorSistema(numero));
    }
    if (S_ISLNK(st.st_mode)) {
        struct stat destino
        {
        };
        if (::stat(nativa.constData(), &destino) != 0)
            return noSeAbre(QStringLiteral("es un enlace simbólico que no lleva a ningún fichero"));
        if (!S_ISREG(destino.st_mode))
            return noSeAbre(QStringLiteral("es un enlace simbólico a %1, no un fichero").arg(ClaseDeDestino(destino.st_mode)));
    } else if (!S_ISREG(st.st_mode)) {
        return noSeAbre(ClaseNoRegular(ruta) + QStringLiteral(", no un fichero"));
    }
    if (::access(nativa.constData(), R_OK) != 0) return noSeAbre(DescripcionErrorSistema(errno));
    return {};
}

RecordsetPtr CreaRsSolicitudes()
{
    RecordsetPtr rs = Recordset::Crea();
    rs->AppendField(QStringLiteral("Fichero"), Recordset::adVarChar, 21);
    rs->AppendField(QStringLiteral("DNI"), Recordset::adVarChar, 9);
    rs->AppendField(QStringLiteral("Cuerpo"), Recordset::adVarChar, 6);
    rs->AppendField(QStringLiteral("DescCuerpo"), Recordset::adVarChar, 60);
    rs->AppendField(QStringLiteral("Grupo"), Recordset::adVarChar, 2);
    rs->Open();
    return rs;
}

QString NifGuardado(const QString& rutaDocumento)
{
    DocumentoWord doc;
    if (!doc.AbrePlantilla(rutaDocumento)) return {};
    const QString nif = doc.ResultadoCampo(QStringLiteral("NDNI")).value_or(QString()).trimmed().left(9);
    if (nif.isEmpty()) return {};
    return QString(9 - nif.size(), QLatin1Char('0')) + nif;
}

int CuentaSolicitudes(Sesion& sesion, const QString& dni, QStringList* ajenas)
{
    sesion.tablas.rsSolicitudesUsuario = CreaRsSolicitudes();
    Recordset& rs = *sesion.tablas.rsSolicitudesUsuario;
    // Only the files that lie directly in the folder; by name, so the list reads the same each time.
    const QStringList nombres =
        QDir(sesion.rutas.RutaTemp)
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    int cuenta = 0;
    for (const QString& nombre : nombres) {
        if (!EsSolicitudDe(nombre, dni)) continue;
        // Listed without being read when it is no file (a FIFO would hold the reading for ever):
        // opening it says what it is.
        const QString nif = MotivoSolicitudNoLegible(sesion.rutas.RutaTemp, nombre).isEmpty()
                                ? NifGuardado(sesion.rutas.RutaTemp + nombre)
                                : QString();
        if (!nif.isEmpty() && nif.compare(dni, Qt::CaseInsensitive) != 0) {
            if (ajenas) *ajenas << sesion.rutas.RutaTemp + nombre;
            continue;
        }
        ++cuenta;
        rs.AddNew();
        rs.SetValue(QStringLiteral("DNI"), nombre.mid(0, 9));
        rs.SetValue(QStringLiteral("Cuerpo"), nombre.mid(9, 6));
        rs.SetValue(QStringLiteral("DescCuerpo"), DescripcionCuerpo(sesion.cat.rsCuerpos, nombre.mid(9, 6)));
        rs.SetValue(QStringLiteral("Grupo"), nombre.mid(16, 1));
        rs.SetValue(QStringLiteral("Fichero"), nombre);
        rs.Update();
    }
    return cuenta;
}

} // namespace marbel
