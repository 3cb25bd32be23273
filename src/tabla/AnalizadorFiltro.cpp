/*
 * Turns a filter or find text into an ExpresionFiltro by recursive descent. Analiza first tries a
 * quick reader for the single shape "field = 'text'" against a text column. Otherwise it builds a
 * parser over the string and calls O, which calls Y, which calls Primario. Primario either
 * recurses into O inside parentheses or reads Campo, Operador and Valor in that order. Every
 * reader advances the one position m_i into m_s, skipping blanks first. Failures are thrown as
 * Fallo, by Falla or by Campo for an unknown name, and Analiza catches them and returns them.
 */
#include "AnalizadorFiltro.h"

#include "NombresCampo.h"

namespace marbel {

namespace {

using Expr = ExpresionFiltro;

bool EsDePalabra(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

std::optional<Fallo> AnalizadorFiltro::Analiza(const QString& texto, ExpresionFiltro* salida,
                                               const ColumnasFiltro* columnas)
{
    // The quick reader needs columns to resolve the name and check it is a text field. When it
    // declines it may already have written campo into salida, but the full parse below replaces
    // the whole expression.
    if (columnas && AnalizaIgualdadTexto(texto, *columnas, salida)) return std::nullopt;
    AnalizadorFiltro a(texto, columnas);
    try {
        *salida = a.O();
        a.Blancos();
        // After a whole OR expression and the blanks that follow it, any character left, as in "A
        // = 1 )", fails with "sobra texto".
        if (a.m_i < a.m_s.size()) a.Falla(QStringLiteral("sobra texto"));
        return std::nullopt;
    } catch (const Fallo& f) {
        // Syntax failures from Falla and the CampoInexistente thrown by Campo both arrive here.
        return f;
    }
}

// The catalog loading asks hundreds of thousands of times for one field equal to one quoted text
// ("CodConvocatoria = '41017'"); that shape is read here without the general parser. Anything
// else, or anything unusual in it, goes to the parser.
bool AnalizadorFiltro::AnalizaIgualdadTexto(const QString& s, const ColumnasFiltro& columnas, Expr* e)
{
    const QChar* p = s.constData();
    const QChar* const fin = p + s.size();
    auto blancos = [&] {
        while (p < fin && (*p == u' ' || *p == u'\t')) ++p;
    };
    blancos();
    const QChar* nombre = p;
    while (p < fin && (p->isLetterOrNumber() || *p == u'_') && p->unicode() < 0x80) ++p;
    // A name that starts with a digit is refused, as Campo also refuses it.
    if (p == nombre || nombre->isDigit()) return false;
    const QStringView campo(nombre, p);
    blancos();
    if (p >= fin || *p != u'=') return false;
    ++p;
    blancos();
    if (p >= fin || *p != u'\'') return false;
    const QChar* literal = ++p;
    while (p < fin && *p != u'\'') ++p;
    // With no closing quote the parser is left to report the error.
    if (p >= fin) return false;
    const QChar* finLiteral = p++;
    // For "A = 'O''Brien'" the scan stops at the first quote of the pair, so the pair is seen
    // here.
    if (p < fin && *p == u'\'') return false; // a doubled quote: the parser unfolds it
    blancos();
    // Anything after the literal, such as " AND B = 'x'", sends the text to the parser.
    if (p != fin) return false;
    e->campo = columnas.Columna(campo);
    // An unknown name or a 64-bit field returns false. The parser then throws CampoInexistente for
    // an unknown name, or reads the literal as a number for a 64-bit field. AND and OR are refused
    // as names, as in Campo.
    if (e->campo < 0 || !columnas.EsTexto(e->campo) || IgualesSinMayusculas(campo, u"AND") ||
        IgualesSinMayusculas(campo, u"OR"))
        return false;
    e->tipo = Expr::Tipo::Comparacion;
    e->op = Expr::Op::Igual;
    e->literalTexto = true;
    // The literal is taken between the quotes untrimmed: "A = ' x '" gives " x ".
    e->texto = QString(literal, finLiteral - literal);
    return true;
}

void AnalizadorFiltro::Falla(const QString& que)
{
    // m_i + 1 makes the reported position count from 1.
    throw Fallo(fallos::ArgumentoNoValido,
                QStringLiteral("La expresión \"%1\" no es válida (posición %2): %3.").arg(m_s).arg(m_i + 1).arg(que));
}

void AnalizadorFiltro::Blancos()
{
    while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
}

bool AnalizadorFiltro::Sigue(QLatin1String palabra)
{
    Blancos();
    // Sigue only skips blanks and looks ahead; Toma is what consumes the word.
    const int fin = m_i + int(palabra.size());
    if (fin > m_s.size()) return false;
    for (qsizetype k = 0; k < palabra.size(); ++k) {
        char16_t c = m_s[m_i + int(k)].unicode();
        // Only ASCII lowercase is folded, so `palabra` must be written in uppercase.
        if (c >= u'a' && c <= u'z') c -= 32;
        if (c != char16_t(palabra[k].unicode())) return false;
    }
    // The word must end at a non-word character: in "ORDEN = 1" the "OR" is followed by "D", so
    // the field name is not taken for the keyword.
    return fin == m_s.size() || !EsDePalabra(m_s[fin]);
}

bool AnalizadorFiltro::Toma(QLatin1String palabra)
{
    if (!Sigue(palabra)) return false;
    m_i += int(palabra.size());
    return true;
}

Expr AnalizadorFiltro::O()
{
    Expr e = Y();
    // A lone comparison is returned as it is; an O node is built only when OR follows.
    if (!Sigue(QLatin1String("OR"))) return e;
    Expr o;
    o.tipo = Expr::Tipo::O;
    o.hijos.push_back(std::move(e));
    while (Toma(QLatin1String("OR"))) o.hijos.push_back(Y());
    return o;
}

Expr AnalizadorFiltro::Y()
{
    Expr e = Primario();
    // Y is called from O and reads its operands through Primario, so AND binds tighter: "A=1 OR
    // B=2 AND C=3" groups B and C.
    if (!Sigue(QLatin1String("AND"))) return e;
    Expr y;
    y.tipo = Expr::Tipo::Y;
    y.hijos.push_back(std::move(e));
    while (Toma(QLatin1String("AND"))) y.hijos.push_back(Primario());
    return y;
}

Expr AnalizadorFiltro::Primario()
{
    Blancos();
    // A text ending after an operator, as in "A = 1 AND", stops here.
    if (m_i >= m_s.size()) Falla(QStringLiteral("falta una comparación"));
    if (m_s[m_i] == u'(') {
        ++m_i;
        // Parentheses start again at O, so a group can hold OR inside an AND.
        Expr e = O();
        Blancos();
        if (m_i >= m_s.size() || m_s[m_i] != u')') Falla(QStringLiteral("falta \")\""));
        ++m_i;
        return e;
    }
    Expr e;
    Campo(&e);
    e.op = Operador();
    Valor(&e);
    return e;
}

void AnalizadorFiltro::Campo(Expr* e)
{
    Blancos();
    QStringView nombre;
    if (m_i < m_s.size() && m_s[m_i] == u'[') {
        const int fin = m_s.indexOf(u']', m_i + 1);
        if (fin < 0) Falla(QStringLiteral("falta \"]\""));
        // A bracketed name is trimmed and may hold spaces: "[ Cod Conv ]" gives "Cod Conv".
        nombre = QStringView(m_s).sliced(m_i + 1, fin - m_i - 1).trimmed();
        if (nombre.isEmpty()) Falla(QStringLiteral("falta el nombre del campo"));
        m_i = fin + 1;
    } else {
        const int inicio = m_i;
        while (m_i < m_s.size() && EsDePalabra(m_s[m_i])) ++m_i;
        nombre = QStringView(m_s).sliced(inicio, m_i - inicio);
        if (nombre.isEmpty() || nombre.front().isDigit() || IgualesSinMayusculas(nombre, u"AND") ||
            IgualesSinMayusculas(nombre, u"OR")) {
            // m_i is moved back so the reported position points at the start of the bad name.
            m_i = inicio;
            Falla(QStringLiteral("se esperaba el nombre de un campo"));
        }
    }
    if (m_columnas) {
        e->campo = m_columnas->Columna(nombre);
        // Without columns, campo stays -1 and any name is accepted.
        if (e->campo < 0) throw CampoInexistente(nombre);
    }
}

Expr::Op AnalizadorFiltro::Operador()
{
    Blancos();
    // A null QChar past the end matches no operator, so Falla reports the missing operator.
    const QChar a = m_i < m_s.size() ? m_s[m_i] : QChar();
    const QChar b = m_i + 1 < m_s.size() ? m_s[m_i + 1] : QChar();
    auto toma = [&](int n, Expr::Op op) {
        m_i += n;
        return op;
    };
    // The two-character operators are tested first, so "<=" is not taken as "<" followed by "=".
    if (a == u'<' && b == u'>') return toma(2, Expr::Op::Distinto);
    if (a == u'<' && b == u'=') return toma(2, Expr::Op::MenorIgual);
    if (a == u'>' && b == u'=') return toma(2, Expr::Op::MayorIgual);
    if (a == u'=') return toma(1, Expr::Op::Igual);
    if (a == u'<') return toma(1, Expr::Op::Menor);
    if (a == u'>') return toma(1, Expr::Op::Mayor);
    Falla(QStringLiteral("se esperaba un operador (=, <>, <, <=, >, >=)"));
}

void AnalizadorFiltro::Valor(Expr* e)
{
    Blancos();
    if (m_i >= m_s.size()) Falla(QStringLiteral("falta el valor"));
    if (m_s[m_i] == u'\'') {
        const int inicio = ++m_i;
        bool doblada = false;
        for (;;) {
            if (m_i >= m_s.size()) Falla(QStringLiteral("falta la comilla de cierre"));
            if (m_s[m_i] == u'\'') {
                // A pair of quotes does not end the literal; it only marks that quotes must be
                // unfolded afterwards.
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\'') { // '' is a quote inside the text
                    doblada = true;
                    m_i += 2;
                    continue;
                }
                break;
            }
            ++m_i;
        }
        e->texto = m_s.mid(inicio, m_i - inicio);
        // 'O''Brien' becomes O'Brien.
        if (doblada) e->texto.replace(QStringLiteral("''"), QStringLiteral("'"));
        ++m_i;
        e->literalTexto = true;
    } else {
        const int inicio = m_i;
        // An unquoted value is an optional sign followed by digits and dots. "1.2.3" gets through
        // this scan, but both conversions below fail, so it ends in "número no válido".
        if (m_s[m_i] == u'-' || m_s[m_i] == u'+') ++m_i;
        while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.')) ++m_i;
        // A value glued to a word character, as in "12abc", is refused rather than cut short at
        // "12".
        const bool pegado = m_i < m_s.size() && EsDePalabra(m_s[m_i]);
        e->texto = m_s.mid(inicio, m_i - inicio);
        if (pegado || e->texto.isEmpty() || e->texto == u"-" || e->texto == u"+") {
            m_i = inicio;
            Falla(QStringLiteral("se esperaba un texto entre comillas simples o un número"));
        }
    }
    // A quoted text against a text field is never read as a number.
    if (e->literalTexto && m_columnas && m_columnas->EsTexto(e->campo)) return;
    const QStringView t = QStringView(e->texto).trimmed();
    bool ok = false;
    // A quoted literal against a 64-bit field, or with no columns, also gets a number: '41017'
    // sets esNumero, so CumpleNumero can match it.
    e->entero = t.toLongLong(&ok);
    if (ok) {
        e->esNumero = e->esEntero = true;
        e->real = double(e->entero);
    } else {
        // Not an integer: "2.5" gives real 2.5 with esEntero left false.
        e->real = t.toDouble(&ok);
        e->esNumero = ok;
    }
    // A quoted text that is not a number is still valid: it only compares as text.
    if (!e->literalTexto && !e->esNumero) Falla(QStringLiteral("número no válido"));
}

} // namespace marbel
