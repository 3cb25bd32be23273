#pragma once
#include <QString>
#include <QStringList>
#include <vector>
#include <optional>

namespace marbel {

class XmlDocumento;

// The settings of conf.xml that take one value of a small set. The loading sequence and the
// application form both read conf.xml and both check it here, so a file that one accepts the other
// does not read otherwise. A value outside its set is an error, never a default: a page hidden by a
// mistyped value is left out of the saved document, and its data with it.

// A <Visibilidad>: "S" (shown) or "N" (hidden), in either case, blanks around it ignored.
std::optional<bool> LeeVisibilidad(const QString& texto);

// numPlazasPorPag: the chosen posts printed on one sheet, a whole number from 1 to this.
inline constexpr int kMaxPlazasPorPagina = 500;
// The number, written in digits (blanks around it ignored); nothing for anything else.
std::optional<int> LeePlazasPorPagina(const QString& texto);

// The pages of the form, in their order: each <Tab> of conf.xml names its page in <NombreTab>
// (either case, blanks around it ignored), and there is one <Tab> per page, no more.
inline constexpr int kPaginasFormulario = 5;
inline const QString kNombresTab[kPaginasFormulario] = {
    QStringLiteral("Datos Personales"), QStringLiteral("Cursos"), QStringLiteral("Plazas Vacantes"),
    QStringLiteral("Plazas Resultas"), QStringLiteral("Cursos Realizados")};

// What is wrong with a value, naming the node as whoever edits conf.xml finds it ("el elemento
// <Visibilidad> del elemento <Tab> número 2 vale «x»: debe ser S o N"). `tab` counts from 0, the
// message from 1.
QString MotivoVisibilidad(int tab, const QString& valor);
QString MotivoPlazasPorPagina(const QString& valor);
// What is wrong with the <NombreTab> of each <Tab> (`nombres`, in order; nothing for one that is
// not there): unknown, repeated or out of its page's place; "" when none is.
QString MotivoNombresTab(const std::vector<std::optional<QString>>& nombres);
// A <Tab> beyond the five pages.
QString MotivoTabDeMas(int tabs);

// Checks the values that a loaded conf.xml holds: numPlazasPorPag, that there are no more <Tab>
// than pages, and the <NombreTab> and <Visibilidad> of each of the five <Tab>. "" when they are
// right, else the reason for the first wrong one. A node that is not there is left to the reader
// that needs it.
QString CompruebaValoresConf(const XmlDocumento& conf);

} // namespace marbel
