/*
 * Reads an MSVC-decorated function or vftable name from left to right and writes it out as a C++
 * declaration. Run takes the name's parts first, then the access letter, the const mark, the
 * calling convention, the result type and the arguments, while its helpers move one shared
 * position. A failure clears ok_ but parsing may run on, so Run tests the flag before it returns a
 * declaration. Fragments and argument types are kept in two lists for the single-digit back
 * references, so the pieces must be read strictly in the order they stand.
 */
#include "msvc_demangle.h"

#include <cstddef>
#include <vector>

namespace mirelprobe {

namespace {

// Recursive descent over the name; any surprise makes ok false.
class Demangler {
 public:
  explicit Demangler(const std::string& name) : s_(name) {}

  // Traced on ?Play@Player@@QAEXH@Z: the parts are Play and Player, Q gives public, A no const, E
  // __thiscall, X the void result, H the int argument, and @Z closes it: "public: void __thiscall
  // Player::Play(int)".
  std::string Run() {
    if (!Eat('?')) return {};
    std::string special;
    if (Eat('?')) {
      if (Eat('0')) special = "ctor";
      else if (Eat('1')) special = "dtor";
      else if (Eat("_7")) special = "vftable";
      else if (Eat("_G")) special = "scalar deleting dtor";
      else return {};
    }
    std::vector<std::string> parts;  // innermost first
    if (special.empty()) parts.push_back(Fragment());
    while (ok_ && !Eat('@')) {
      if (Peek() >= '0' && Peek() <= '9') {
        parts.push_back(NameRef(Next() - '0'));
      } else {
        parts.push_back(Fragment());
      }
    }
    if (!ok_ || parts.empty()) return {};
    std::string scope;
    // The parts are innermost first, so they are joined from the back. A plain name leaves out
    // parts[0], the function itself; a special name keeps it, because there it is the class.
    for (std::size_t i = parts.size(); i-- > (special.empty() ? 1u : 0u);) {
      scope += parts[i];
      if (i != (special.empty() ? 1u : 0u)) scope += "::";
    }
    const std::string cls = special.empty() ? std::string() : parts.front();
    std::string qualified;
    if (special == "ctor") qualified = scope + "::" + cls;
    else if (special == "dtor") qualified = scope + "::~" + cls;
    else if (special == "vftable") return Eat("6B") ? "const " + scope + "::`vftable'" : std::string();
    else if (special == "scalar deleting dtor") qualified = scope + "::`scalar deleting destructor'";
    else qualified = scope.empty() ? parts[0] : scope + "::" + parts[0];

    const char access = Next();
    std::string prefix;
    bool member = true, is_static = false, is_virtual = false;
    switch (access) {
      case 'A': case 'B': prefix = "private: "; break;
      case 'C': case 'D': prefix = "private: static "; is_static = true; break;
      case 'E': case 'F': prefix = "private: virtual "; is_virtual = true; break;
      case 'I': case 'J': prefix = "protected: "; break;
      case 'K': case 'L': prefix = "protected: static "; is_static = true; break;
      case 'M': case 'N': prefix = "protected: virtual "; is_virtual = true; break;
      case 'Q': case 'R': prefix = "public: "; break;
      case 'S': case 'T': prefix = "public: static "; is_static = true; break;
      case 'U': case 'V': prefix = "public: virtual "; is_virtual = true; break;
      case 'Y': case 'Z': member = false; break;
      default: return {};
    }
    (void)is_virtual;
    std::string this_const;
    // Only non-static members have this letter; reading it for a static or free function would
    // swallow the calling convention.
    if (member && !is_static) {
      const char q = Next();
      if (q == 'B') this_const = " const";
      else if (q != 'A') return {};
    }
    const std::string cc = CallingConvention();
    std::string result;
    // Constructors and destructors have no result type and carry an @ in its place; a plain name
    // with one is refused.
    if (Eat('@')) {
      if (special.empty()) return {};
    } else {
      result = Type() + " ";
    }
    const std::string args = Arguments();
    // Leftover characters are refused as well, so a name gives a whole reading or nothing. Partial
    // strings from helpers that failed are dropped here.
    if (!Eat('Z') || !ok_ || pos_ != s_.size()) return {};
    return prefix + result + cc + " " + qualified + "(" + args + ")" + this_const;
  }

 private:
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  char Next() {
    if (pos_ >= s_.size()) {
      ok_ = false;
      return '\0';
    }
    return s_[pos_++];
  }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Moves only on a full match, so a failed try for _7 leaves the underscore in place for _G.
  bool Eat(const char* text) {
    std::size_t n = 0;
    while (text[n] && pos_ + n < s_.size() && s_[pos_ + n] == text[n]) ++n;
    if (text[n]) return false;
    pos_ += n;
    return true;
  }

  // Takes the text up to the next @ and steps over it. An empty fragment or a missing @ fails,
  // which also ends the callers' loops on a name that is cut short.
  std::string Fragment() {
    const std::size_t at = s_.find('@', pos_);
    if (at == std::string::npos || at == pos_) {
      ok_ = false;
      return {};
    }
    std::string fragment = s_.substr(pos_, at - pos_);
    pos_ = at + 1;
    // One digit can point at ten entries at most, so later fragments are not kept.
    if (names_.size() < 10) names_.push_back(fragment);
    return fragment;
  }

  std::string NameRef(int index) {
    if (static_cast<std::size_t>(index) >= names_.size()) {
      ok_ = false;
      return {};
    }
    return names_[static_cast<std::size_t>(index)];
  }

  // A qualified name after V, U or W4: fragments and back references up to '@'.
  std::string QualifiedName() {
    std::vector<std::string> parts;
    while (ok_ && !Eat('@')) {
      if (Peek() >= '0' && Peek() <= '9') {
        parts.push_back(NameRef(Next() - '0'));
      } else {
        parts.push_back(Fragment());
      }
    }
    std::string name;
    for (std::size_t i = parts.size(); i-- > 0;) name += parts[i] + (i ? "::" : "");
    if (parts.empty()) ok_ = false;
    return name;
  }

  std::string CallingConvention() {
    switch (Next()) {
      case 'A': return "__cdecl";
      case 'E': return "__thiscall";
      case 'G': return "__stdcall";
      case 'I': return "__fastcall";
      default: ok_ = false; return {};
    }
  }

  // A lone X means no parameters and has no closing @; other lists run up to one. Reaching the end
  // of the name before it is a failure, which also stops the loop.
  std::string Arguments() {
    if (Eat('X')) return "void";
    std::string list;
    while (ok_ && !Eat('@')) {
      if (!list.empty()) list += ", ";
      list += Argument();
      if (pos_ >= s_.size()) ok_ = false;
    }
    return list;
  }

  // One argument; types longer than one character are remembered for 0-9.
  std::string Argument() {
    const char c = Peek();
    if (c >= '0' && c <= '9') {
      ++pos_;
      const std::size_t i = static_cast<std::size_t>(c - '0');
      if (i >= args_.size()) {
        ok_ = false;
        return {};
      }
      return args_[i];
    }
    const std::size_t start = pos_;
    std::string type = Type();
    // The length is that of the encoded form: H is one character and is not kept, PBD is three and
    // is. The arguments of a function pointer are stored before the pointer itself, because Type
    // returns first.
    if (pos_ - start > 1 && args_.size() < 10) args_.push_back(type);
    return type;
  }

  std::string Type() {
    const char c = Next();
    switch (c) {
      case 'X': return "void";
      case 'C': return "signed char";
      case 'D': return "char";
      case 'E': return "unsigned char";
      case 'F': return "short";
      case 'G': return "unsigned short";
      case 'H': return "int";
      case 'I': return "unsigned int";
      case 'J': return "long";
      case 'K': return "unsigned long";
      case 'M': return "float";
      case 'N': return "double";
      case '_':
        switch (Next()) {
          case 'N': return "bool";
          case 'J': return "__int64";
          case 'K': return "unsigned __int64";
          case 'W': return "wchar_t";
          default: ok_ = false; return {};
        }
      case 'W':
        if (!Eat('4')) break;
        return "enum " + QualifiedName();
      case 'V': return "class " + QualifiedName();
      case 'U': return "struct " + QualifiedName();
      case 'P': case 'Q': case 'A': {
        const bool reference = c == 'A';
        const bool const_pointer = c == 'Q';
        if (!reference && Eat('6')) {  // pointer to function
          const std::string cc = CallingConvention();
          const std::string result = Type();
          const std::string args = Arguments();
          if (!Eat('Z')) break;
          return result + " (" + cc + " *)(" + args + ")";
        }
        // A or B tells whether the pointee is const: PBD becomes "char const *", and ABV0@ with
        // Player as fragment 0 becomes "class Player const &".
        const char q = Next();
        if (q != 'A' && q != 'B') break;
        const std::string pointee = Type();
        return pointee + (q == 'B' ? " const " : " ") + (reference ? "&" : "*") + (const_pointer ? " const" : "");
      }
      default: break;
    }
    ok_ = false;
    return {};
  }

  // Held by reference, so the name must outlive the Demangler.
  const std::string& s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
  std::vector<std::string> names_;
  std::vector<std::string> args_;
};

}  // namespace

// Each name gets a new Demangler, since the position, the flag and both back-reference lists must
// start fresh.
std::string DemangleMsvc(const std::string& name) {
  std::string text = Demangler(name).Run();
  return text;
}

}  // namespace mirelprobe
