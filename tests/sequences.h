// Scripted inputs for the table tests, written as pieces and joined in order.
#pragma once
#include <vector>

// `first` followed by each of `more`, in order.
template <typename T, typename... More>
std::vector<T> join(std::vector<T> first, More... more) {
    (first.insert(first.end(), more.begin(), more.end()), ...);
    return first;
}
