export function editingCases(cases, table) {
}
