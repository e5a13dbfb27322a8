/*
 * Picks one of the two constant printers; neither is built here.
 */
#include "cli/printer.h"

const Printer& PrinterFor(bool json) {
  return json ? kJsonPrinter : kPlainPrinter;
}
