// Copies of id sets with one id added or removed, for stores that replace rather than change.
export const withId = (set: ReadonlySet<string>, id: string): Set<string> => new Set(set).add(id);

export function withoutId(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  next.delete(id);
  return next;
}
