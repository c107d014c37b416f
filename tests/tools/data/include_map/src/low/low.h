/*
 * Declares the function low(), taking no arguments and returning an int.
 */
#pragma once

int low();
