/*
 * Rules of the application form that need no window: reading and checking dates, the key and
 * completeness checks that return the first failing message, a lookup in a list of posts by body,
 * and building an equality criterion for a filter.
 */
#include "ReglasSolicitud.h"

#include <QRegularExpression>

namespace marbel {

QDate LeeFecha(const QString& texto)
{
    static const QRegularExpression patron(
        QStringLiteral("^\\s*(\\d{1,2})\\s*([/.-])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{2}|\\d{4})\\s*$"));
    const auto m = patron.match(texto);
    if (!m.hasMatch()) return {};
    int ano = m.captured(4).toInt();
    // For example, "5/3/29" gives 2029 and "5/3/30" gives 1930.
    if (m.captured(4).size() == 2) ano += ano < 30 ? 2000 : 1900;
    return QDate(ano, m.captured(3).toInt(), m.captured(1).toInt()); // invalid for 31/02
}

ComprobacionFecha CompruebaFecha(const QString& texto, const QDate& hoy)
{
    if (texto.isEmpty()) return {ComprobacionFecha::Estado::Vacia, texto};
    const QDate fecha = LeeFecha(texto);
    if (!fecha.isValid()) return {ComprobacionFecha::Estado::NoEsFecha, texto};
    // The date is rewritten before the range check, so an out-of-range date also comes back
    // padded: " 3-4-99" becomes "03/04/1999".
    const QString reescrita = fecha.toString(QStringLiteral("dd/MM/yyyy"));
    // `hoy` itself passes; only later days, or days before 1900, fail.
    if (fecha > hoy || fecha < QDate(1900, 1, 1)) return {ComprobacionFecha::Estado::FueraDeRango, reescrita};
    return {ComprobacionFecha::Estado::Valida, reescrita};
}

QString CompruebaClave(const DatosClave& d)
{
    if (d.dni.isEmpty()) return QStringLiteral("Es necesario rellenar el DNI para grabar los datos o imprimir el informe");
    if (!d.cuerpoEsElemento)
        return QStringLiteral("Es necesario seleccionar un cuerpo o escala para grabar los datos o imprimir el informe");
    if (!d.grupoEsElemento)
        return QStringLiteral("Es necesario seleccionar un grupo para grabar los datos o imprimir el informe");
    if (d.petConyugeSi && d.dniConyuge.isEmpty()) return QStringLiteral("El DNI de su cónyuge no es válido");
    return {};
}

QString CompruebaDatos(const DatosCompletos& d)
{
    const auto obligatorio = [](const QString& etiqueta) {
        return QStringLiteral("El campo ") + etiqueta + QStringLiteral(" es obligatorio");
    };
    if (d.nombre.isEmpty()) return obligatorio(QStringLiteral("Nombre"));
    if (d.apellido1.isEmpty()) return obligatorio(QStringLiteral("Primer Apellido"));
    if (d.fecNacimiento.isEmpty()) return obligatorio(QStringLiteral("Fecha de nacimiento"));
    // This fails only when both lists are empty; one post in either list is enough.
    if (d.vacantes == 0 && d.resultas == 0) return QStringLiteral("No hay ninguna plaza seleccionada");
    return {};
}

int16_t BuscaPlazasEnCuerpo(const std::vector<PlazasCuerpo>& lista, const QString& codigo, bool deConvocatorias)
{
    // The comparison is exact, with case counting, and both the code and the origin must match.
    for (size_t i = 0; i < lista.size(); ++i)
        if (lista[i].Codigo == codigo && lista[i].DeConvocatorias == deConvocatorias) return int16_t(i);
    return -1;
}

QString CriterioIgual(const QString& campo, const QString& valor)
{
    QString v = valor;
    // For example, O'Neil gives campo='O''Neil'.
    v.replace('\'', QStringLiteral("''"));
    return campo + QStringLiteral("='") + v + '\'';
}

} // namespace marbel
