// The markup syntax of the engine: kinds, nodes, lexer, parser, views and sources.
#pragma once
#include "syntax/ast.hpp"
#include "syntax/chars.hpp"
#include "syntax/file.hpp"
#include "syntax/highlight.hpp"
#include "syntax/kind.hpp"
#include "syntax/lexer.hpp"
#include "syntax/node.hpp"
#include "syntax/package.hpp"
#include "syntax/parser.hpp"
#include "syntax/source.hpp"
