// Formula cells of array variables: a cell written "=..." holds a formula
// that is evaluated, with the array as owner node and only the pure
// functions (context set {2}), each time the cell is read.
#pragma once

// Installs the evaluator into the array variables (tree/values/array_var.h).
void InstallArrayFormulaEvaluator();
