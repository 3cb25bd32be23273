#pragma once
#include <QString>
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

// What is wrong with a value, naming the node as whoever edits conf.xml finds it ("el elemento
// <Visibilidad> del elemento <Tab> número 2 vale «x»: debe ser S o N"). `tab` counts from 0, the
// message from 1.
QString MotivoVisibilidad(int tab, const QString& valor);
QString MotivoPlazasPorPagina(const QString& valor);

// Checks the values that a loaded conf.xml holds: numPlazasPorPag and the <Visibilidad> of each of
// the five <Tab>. "" when they are right, else the reason for the first wrong one. A node that is
// not there is left to the reader that needs it.
QString CompruebaValoresConf(const XmlDocumento& conf);

} // namespace marbel
