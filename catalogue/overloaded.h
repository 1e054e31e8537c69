#pragma once

namespace catalogue {

// One visitor of a std::variant made of a lambda a kind: std::visit(Overloaded{...}, value).
template <class... Kinds>
struct Overloaded : Kinds...
{
    using Kinds::operator()...;
};
template <class... Kinds>
Overloaded(Kinds...) -> Overloaded<Kinds...>;

} // namespace catalogue
