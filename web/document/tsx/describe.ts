// Words for code the reader cannot take: "a ternary", "the `+` operator", "a loop".
import type * as t from "@babel/types";

const SYNTAX: Record<string, string> = {
  ArrowFunctionExpression: "an arrow function",
  AssignmentExpression: "an assignment",
  AwaitExpression: "await",
  CallExpression: "a function call",
  ClassDeclaration: "a class",
  ClassExpression: "a class",
  ForStatement: "a loop",
  ForInStatement: "a loop",
  ForOfStatement: "a loop",
  WhileStatement: "a loop",
  DoWhileStatement: "a loop",
  ExpressionStatement: "an expression statement",
  FunctionExpression: "a function",
  IfStatement: "an if statement",
  NewExpression: "new",
  RegExpLiteral: "a regular expression",
  SequenceExpression: "a comma expression",
  SwitchStatement: "a switch statement",
  TaggedTemplateExpression: "a tagged template",
  ThisExpression: "this",
  TryStatement: "a try statement",
  UpdateExpression: "an update (++ or --)",
  YieldExpression: "yield",
  // Statements, in the words a person writing the file would use.
  BlockStatement: "a block",
  BreakStatement: "a break statement",
  ContinueStatement: "a continue statement",
  DebuggerStatement: "a debugger statement",
  EmptyStatement: "an empty statement",
  LabeledStatement: "a labelled statement",
  ReturnStatement: "a return statement",
  ThrowStatement: "a throw statement",
  WithStatement: "a with statement",
  VariableDeclaration: "a variable",
  FunctionDeclaration: "a function",
  ImportDeclaration: "an import",
  ExportNamedDeclaration: "an export list",
  ExportDefaultDeclaration: "a default export",
  ExportAllDeclaration: "an export of another module",
  TSDeclareFunction: "a function without a body",
  TSInterfaceDeclaration: "an interface",
  TSTypeAliasDeclaration: "a type alias",
  TSEnumDeclaration: "an enum",
  TSModuleDeclaration: "a namespace",
  TSImportEqualsDeclaration: "an import assignment",
  TSExportAssignment: "an export assignment",
  TSNamespaceExportDeclaration: "a namespace export",
};

/** The syntax type in words with its article: TSSatisfiesExpression → "a TypeScript satisfies expression". */
function syntaxWords(type: string): string {
  const name = type.startsWith("TS") ? `TypeScript${type.slice(2)}` : type;
  const words = name.replace(/([a-z])([A-Z])/g, "$1 $2").replace(/([A-Z])([A-Z][a-z])/g, "$1 $2").toLowerCase();
  return `${/^[aeiou]/.test(words) ? "an" : "a"} ${words}`;
}

export function describeSyntax(node: t.Node): string {
  return SYNTAX[node.type] ?? syntaxWords(node.type);
}

/** What an expression is, for "Plovik cannot read {what} here". */
export function describeExpression(node: t.Node): string {
  switch (node.type) {
    case "Identifier":
      return `\`${node.name}\``;
    case "BinaryExpression":
    case "LogicalExpression":
      return `the \`${node.operator}\` operator`;
    case "UnaryExpression":
      return `the \`${node.operator}\` operator`;
    case "ConditionalExpression":
      return "a ternary";
    case "MemberExpression":
    case "OptionalMemberExpression":
      return "a property access";
    case "TemplateLiteral":
      return node.expressions.length ? "a template literal with expressions" : JSON.stringify(node.quasis[0]?.value.cooked ?? "");
    case "ArrowFunctionExpression":
    case "FunctionExpression":
      return "a function";
    case "ObjectExpression":
      return "an object";
    case "ArrayExpression":
      return "an array";
    case "TSAsExpression":
    case "TSSatisfiesExpression":
    case "TSTypeAssertion":
    case "TSNonNullExpression":
      return "a type cast";
    case "JSXElement":
    case "JSXFragment":
      return "JSX";
    case "CallExpression":
    case "OptionalCallExpression":
      return "a function call";
    case "SpreadElement":
    case "JSXSpreadChild":
      return "a spread";
    case "NullLiteral":
      return "null";
    case "StringLiteral":
      return JSON.stringify(node.value);
    case "NumericLiteral":
      return JSON.stringify(node.value);
    case "BooleanLiteral":
      return JSON.stringify(node.value);
    case "JSXEmptyExpression":
      return "an empty expression";
    default:
      return describeSyntax(node);
  }
}

function isDeclaration(node: t.Node): boolean {
  return node.type === "FunctionDeclaration" || node.type === "ClassDeclaration" || node.type === "TSDeclareFunction" ||
    node.type === "TSInterfaceDeclaration";
}

/** The name of what a statement declares, for "Plovik keeps {what} as written". */
export function describeStatement(node: t.Statement, source: string): string {
  let n: t.Node = node;
  // An exported declaration is described by what it declares; `export default value` and `export { … }` by themselves.
  if (n.type === "ExportNamedDeclaration" && n.declaration) n = n.declaration;
  else if (n.type === "ExportDefaultDeclaration" && isDeclaration(n.declaration)) n = n.declaration;
  switch (n.type) {
    case "FunctionDeclaration":
      return n.id ? `the function \`${n.id.name}\`` : "a function";
    case "VariableDeclaration": {
      const names = n.declarations.map((d) => (d.id.type === "Identifier" ? d.id.name : "")).filter(Boolean);
      return `\`${n.kind} ${names.length ? names.join(", ") : "…"}\``;
    }
    case "TSTypeAliasDeclaration":
    case "TSInterfaceDeclaration":
      return `the type \`${n.id.name}\``;
    case "ImportDeclaration":
      return `the import from '${n.source.value}'`;
    case "ReturnStatement":
      return "a return statement";
    default:
      void source;
      return describeSyntax(n);
  }
}
