#pragma once

// Splitting a parameter string into arguments, by the rules the system's programs are
// written for, so that ShellExecute can hand a program its arguments one by one without
// any shell:
//   - arguments are separated by blanks and tabs outside double quotes;
//   - a double quote starts or ends a quoted part (it is not kept);
//   - inside a quoted part, two double quotes give one literal double quote;
//   - backslashes are literal, except before a double quote: 2n backslashes and a quote
//     give n backslashes and a quote that starts or ends a part; 2n + 1 backslashes and a
//     quote give n backslashes and a literal quote.
// So  a "b c" d\"e "f""g"  gives  a | b c | d"e | f"g .

#include <string>
#include <vector>

namespace lumora::shell {

std::vector<std::string> splitCommandLine(const std::string& parameters);

// The reverse: quotes each argument so that splitCommandLine gives it back exactly.
std::string joinCommandLine(const std::vector<std::string>& arguments);

} // namespace lumora::shell
