#include "Sesion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace marbel {

namespace {

QString SinBarraFinal(QString carpeta)
{
    while (carpeta.endsWith('/'))
        carpeta.chop(1);
    return carpeta;
}

// The first `ancho` characters of `texto`, padded on the left with `relleno` up to `ancho`.
QString Ajusta(const QString& texto, int ancho, QChar relleno)
{
    const QString parte = texto.left(ancho);
    return QString(ancho - parte.size(), relleno) + parte;
}

// Whether `parte` can go into a file name without changing the folder it names or the way it is
// read: no separators, no "..", no control characters, none of the characters other systems
// reserve in names.
bool EsParteDeNombre(const QString& parte)
{
    if (parte.contains(QStringLiteral(".."))) return false;
    for (const QChar c : parte) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control) return false;
        if (QStringLiteral("/\\:*?\"<>|").contains(c)) return false;
    }
    return true;
}

} // namespace

Sesion::Sesion(const QString& carpetaPrograma, ServicioMensajes& mensajes)
    : Sesion(CarpetasPrograma::Unica(carpetaPrograma), mensajes)
{
}

Sesion::Sesion(const CarpetasPrograma& carpetas, ServicioMensajes& mensajes)
    : m_carpetas(carpetas), m_mensajes(&mensajes)
{
    m_carpetas.programa = SinBarraFinal(m_carpetas.programa);
    m_carpetas.datos = SinBarraFinal(m_carpetas.datos);
    m_carpetas.usuarios = SinBarraFinal(m_carpetas.usuarios);
    rutas.RutaFicheros = m_carpetas.programa + "/ficheros/";
    rutas.RutaTrabajo = m_carpetas.datos + "/ficheros/";
    rutas.RutaTemp = m_carpetas.datos + "/ficheros/temp/";
    rutas.RutaUsuarios = m_carpetas.usuarios + "/usuarios.xml";
}

void Sesion::CierraRecordsets()
{
    // rsSolDocumentos and the catalog tables not listed here go when the session ends.
    RecordsetPtr* const abiertas[] = {
        &tablas.rsPuestosVacantes, &tablas.rsPuestosResultas,    &cat.rsLocalidadesVac, &cat.rsLocalidadesRes,
        &cat.rsConsejerias,  &cat.rsProvincias,      &cat.rsProvincias2,    &cat.rsCuerpos,
        &cat.rsGrupos,       &cat.rsLocalidades,     &cat.rsSolCursos,      &cat.rsSolVacantes,
        &cat.rsSolResultas,  &cat.rsConvocatorias10, &cat.rsConvocatorias9, &cat.rsPlazasCuerpos,
        &cat.rsPlazasGrupos, &cat.rsOfertaVacantes,  &cat.rsOfertaResultas, &tablas.rsSolicitudesUsuario,
    };
    // Each table is tried whatever happened to the one before: a failure here must not stop the
    // program from closing.
    for (RecordsetPtr* tabla : abiertas) {
        try {
            if (*tabla && (*tabla)->State() == Recordset::adStateOpen) (*tabla)->Close();
        } catch (...) {
        }
    }
    for (RecordsetPtr* tabla : abiertas)
        tabla->reset();
}

QString NombreFicheroSolicitud(const QString& dni, const QString& cuerpo, const QString& grupo,
                               QString* error)
{
    const QString partes[] = {dni.left(9), cuerpo.left(6), grupo.left(1)};
    const QString nombres[] = {QStringLiteral("El DNI"), QStringLiteral("El código del cuerpo"),
                               QStringLiteral("El grupo")};
    for (int i = 0; i < 3; ++i) {
        if (!EsParteDeNombre(partes[i])) {
            if (error)
                *error =
                    nombres[i] + QStringLiteral(" contiene caracteres no permitidos en un nombre de fichero");
            return {};
        }
    }
    if (error) error->clear();
    return Ajusta(partes[0], 9, '0') + Ajusta(partes[1], 6, '_') + Ajusta(partes[2], 2, '0') + ".doc";
}

QString NombreFicheroLista(const QString& ficheroSolicitud)
{
    // The document's name without its extension ".doc", and ".xml".
    if (ficheroSolicitud.size() < 4) return {};
    return ficheroSolicitud.chopped(4) + ".xml";
}

bool EsSolicitudDe(const QString& nombre, const QString& dni)
{
    // The NIF's letter in either case: the name of a file copied by hand may have it in lower case.
    return nombre.size() == 21 && nombre.right(4).toUpper() == QLatin1String(".DOC") &&
           QStringView(nombre).left(9).compare(dni, Qt::CaseInsensitive) == 0;
}

QString SolicitudGuardadaConNombre(const QString& rutaTemp, const QString& fichero)
{
    if (fichero.size() != 21 || QFileInfo::exists(rutaTemp + fichero)) return fichero;
    // Sorted, so that the same one is found each time when there are several.
    const QStringList nombres = QDir(rutaTemp).entryList({QStringLiteral("?????????") + fichero.mid(9)},
                                                         QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& nombre : nombres)
        if (nombre.mid(9) == fichero.mid(9) && EsSolicitudDe(nombre, fichero.left(9))) return nombre;
    return fichero;
}

QString CarpetaProgramaDe(QStringList& argumentos, bool* indicada)
{
    static const QString opcion = QStringLiteral("--carpeta");
    QString carpeta;
    for (qsizetype i = 0; i < argumentos.size();) {
        if (argumentos[i] == opcion) {
            carpeta = i + 1 < argumentos.size() ? argumentos[i + 1] : QString();
            argumentos.remove(i, qMin<qsizetype>(2, argumentos.size() - i));
        } else if (argumentos[i].startsWith(opcion + '=')) {
            carpeta = argumentos[i].mid(opcion.size() + 1);
            argumentos.removeAt(i);
        } else {
            ++i;
        }
    }
    if (indicada) *indicada = !carpeta.isEmpty();
    if (carpeta.isEmpty()) return QCoreApplication::applicationDirPath();
    const QString limpia = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    return limpia == QLatin1String("/") ? limpia : SinBarraFinal(limpia);
}

} // namespace marbel
