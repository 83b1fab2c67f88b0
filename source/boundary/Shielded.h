#pragma once

// Every call a host makes into a format's C interface runs inside `shielded`, so no exception
// crosses into the host: the call's failure value is returned instead.
namespace quorvane::boundary
{
template <typename Result, typename Call>
Result shielded (Result failure, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return failure;
    }
}

// The same for a call that returns nothing.
template <typename Call>
void shielded (Call&& call) noexcept
{
    shielded (false, [&call] { call(); return true; });
}
} // namespace quorvane::boundary
